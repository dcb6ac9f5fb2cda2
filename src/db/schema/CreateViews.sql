-- Views read by the case, client and document lists.

-- Cases not deleted with their money, names and latest hearing.
-- Clnom is NULL when the client was deleted; FDATE/FCause/nbr_retard are NULL
-- for a case without hearings. af_user goes to Get_User_Nom only when it is
-- a number: the function takes an INT and strict mode would reject the row.
DROP VIEW IF EXISTS `vaffaire`;
CREATE VIEW `vaffaire` AS
SELECT a.*,
       CAST(IFNULL(p.total, 0) AS DECIMAL(18,2)) AS `Vers`,
       CAST(a.af_Prix - IFNULL(p.total, 0) AS DECIMAL(18,2)) AS `Rest`,
       CONCAT(a.af_Anne, '/', a.af_Num) AS `Fnum`,
       Get_Nature_Nom(a.Af_Nature) AS `FNature`,
       c.Cl_Nom AS `Clnom`,
       c.Cl_Prenom AS `Cl_Prenom`,
       REPLACE(c.Cl_Prenom, CHAR(13, 10 USING utf8mb4), ',') AS `ClNom2`,
       REPLACE(a.af_Contre, CHAR(13, 10 USING utf8mb4), ',') AS `af_Contre2`,
       Get_Court_Nom(a.Af_Lieu) AS `CONom`,
       r.ReDate AS `FDATE`,
       r.Re_Cause AS `FCause`,
       r.nbr_retard AS `nbr_retard`,
       CONCAT(YEAR(a.af_date_arch), '/', a.af_num_arch) AS `NCH`,
       Get_User_Nom(IF(a.af_user REGEXP '^[0-9]{1,9}$', a.af_user, NULL)) AS `Username`
  FROM affaire a
  LEFT JOIN client c ON c.Cl_Id = a.af_Client AND c.deleted = 0
  LEFT JOIN retard2 r ON r.Re_affaire = a.af_Id
  LEFT JOIN (SELECT Pai_Affaire, SUM(Pai_Prix) AS total
               FROM paiement WHERE deleted = 0 GROUP BY Pai_Affaire) p ON p.Pai_Affaire = a.af_Id
 WHERE a.deleted = 0;

DROP VIEW IF EXISTS `vclients`;
CREATE VIEW `vclients` AS
SELECT c.*,
       ClNbAffaire2(c.Cl_Id) AS `Nbr_Affaire`,
       GETTOTAL(c.Cl_Id) AS `Total_Affaire`,
       GETVERSEMENT(c.Cl_Id) AS `Versement`,
       GetCredit(c.Cl_Id) AS `Credit`,
       GetAdd_Client(c.Cl_Id) AS `Add_Client`
  FROM client c
 WHERE c.deleted = 0;

DROP VIEW IF EXISTS `vreports`;
CREATE VIEW `vreports` AS
SELECT d.an_id, d.an_aff, d.an_nom, d.an_bath, d.Bfile, d.created_at, d.updated_at,
       a.af_Id, a.af_Num, a.af_NumCourt, a.af_Class, a.af_TypeClient, a.af_Client,
       a.af_objectife, a.af_DateDossier, a.af_Contre, a.af_Observation, a.af_Prix,
       a.Af_Lieu, a.af_Anne, a.af_Arch, a.Af_Nature, a.VERDICT, a.af_NetUser,
       a.af_NetPass, a.af_user, a.af_NUM_EnQ, a.af_type_2, a.af_secret, a.af_plus1,
       a.af_num_arch, a.af_date_arch,
       Get_Nature_Nom(a.Af_Nature) AS `Na`,
       GETCLIENTNOM(a.af_Client) AS `Cl`,
       GET_CLASSE_NOM(a.af_Class) AS `Nclass`,
       Get_Court_Nom(a.Af_Lieu) AS `Ncourt`,
       1 AS `Last1`
  FROM report d
  JOIN affaire a ON a.af_Id = d.an_aff
 WHERE d.deleted = 0;

-- The case_search row of each live case, but its image (the triggers and the
-- repair add it). s_text is the concatenation the typed search matches, in
-- search form (SearchKey): the first six parts as they stand (one NULL makes it
-- NULL, and the case never matches), the others with NULL as an empty text.
-- v_client and v_court let the triggers find a client's or a court's cases.
DROP VIEW IF EXISTS `vcase_search`;
CREATE VIEW `vcase_search` AS
SELECT r.ReDate IS NOT NULL AS `s_dated`,
       IFNULL(r.ReDate, '1000-01-01') AS `s_date`,
       a.af_Id AS `s_id`, a.af_user AS `s_user`, a.af_secret AS `s_secret`, a.af_Arch AS `s_arch`,
       a.af_Class AS `s_class`, a.Af_Nature AS `s_nature`,
       SearchKey(CONCAT(a.af_Num, c.Cl_Nom, c.Cl_Prenom, a.af_TypeClient, a.af_Contre, a.af_objectife,
                        CONCAT(a.af_Anne, '/', a.af_Num), IFNULL(a.af_NumCourt, ''), IFNULL(r.ReDate, ''),
                        IFNULL(a.Af_Lieu, ''), IFNULL(co.Co_Nom, ''))) AS `s_text`,
       a.af_Client AS `v_client`, a.Af_Lieu AS `v_court`
  FROM affaire a
  LEFT JOIN client c ON c.Cl_Id = a.af_Client AND c.deleted = 0
  LEFT JOIN retard2 r ON r.Re_affaire = a.af_Id
  LEFT JOIN court co ON co.Co_id = a.Af_Lieu
 WHERE a.deleted = 0;
