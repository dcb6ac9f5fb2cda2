-- Stored procedures and functions used by the windows and the views.
-- Every lookup returns NULL when no row matches. Text parameters and results
-- are at least as wide as the columns they are compared with or return:
-- routines run in strict mode, where a longer value is an error, not a miss.

-- Records a hearing of case (num, anne) and moves the case to "pending".
DROP PROCEDURE IF EXISTS `AddRetard`;
CREATE PROCEDURE `AddRetard`(IN p_num INT, IN p_anne INT, IN p_dat DATE, IN p_cause VARCHAR(255),
                             IN p_lieu BIGINT, IN p_numcourt VARCHAR(30))
    MODIFIES SQL DATA
BEGIN
  DECLARE v_case BIGINT DEFAULT NULL;
  UPDATE affaire SET af_Arch = 2, Af_Lieu = p_lieu, af_NumCourt = p_numcourt
   WHERE af_Num = p_num AND af_Anne = p_anne;
  -- a live case wins over a deleted one that had the same number
  SET v_case = (SELECT af_Id FROM affaire WHERE af_Num = p_num AND af_Anne = p_anne
                 ORDER BY IFNULL(deleted, 0) <> 0, af_Id LIMIT 1);
  INSERT INTO retard (Re_id, Pe_afnum, ReDate, Re_Cause, Pe_afanne, id_af)
  VALUES (NewRowKey(CONCAT_WS('|', IFNULL(p_num, ''), IFNULL(p_anne, ''), IFNULL(p_cause, ''),
                              IFNULL(p_numcourt, ''), UNIX_TIMESTAMP())),
          p_num, p_dat, p_cause, p_anne, v_case);
END
$$

-- Opens the continuation of case p_id at court class p_classe (appeal, cassation).
-- It numbers a new case: it holds the case editor's numbering lock meanwhile.
DROP PROCEDURE IF EXISTS `addRECOURS`;
CREATE PROCEDURE `addRECOURS`(IN p_id BIGINT, IN p_classe INT)
    MODIFIES SQL DATA
BEGIN
  DECLARE v_num INT DEFAULT NULL;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    DO RELEASE_LOCK(CONCAT('maktab.', DATABASE(), '.case_number'));
    RESIGNAL;
  END;
  IF IFNULL(GET_LOCK(CONCAT('maktab.', DATABASE(), '.case_number'), 15), 0) <> 1 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'the case numbering lock is busy';
  END IF;
  SET v_num = GetNumNewAffaire();
  INSERT INTO affaire (af_Num, af_NumCourt, af_Class, af_TypeClient, af_Client, af_objectife,
                       af_DateDossier, af_Contre, af_Anne, af_Arch, Af_Nature)
  SELECT v_num, af_NumCourt, p_classe, af_TypeClient, af_Client, af_objectife,
         af_DateDossier, af_Contre, YEAR(CURDATE()), 1, Af_Nature
    FROM affaire WHERE af_Id = p_id;
  DO RELEASE_LOCK(CONCAT('maktab.', DATABASE(), '.case_number'));
END
$$

-- The year's next office number, past every case of the year, deleted ones
-- too: a deleted case keeps its hearings and history under its number.
DROP FUNCTION IF EXISTS `GetNumNewAffaire`;
CREATE FUNCTION `GetNumNewAffaire`() RETURNS int(11)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN IFNULL((SELECT MAX(af_Num) FROM affaire WHERE af_Anne = YEAR(CURDATE())), 0) + 1
$$

DROP FUNCTION IF EXISTS `GetNumArchAffaire`;
CREATE FUNCTION `GetNumArchAffaire`() RETURNS int(11)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN IFNULL((SELECT MAX(af_num_arch) FROM affaire WHERE af_Anne = YEAR(CURDATE())), 0) + 1
$$

DROP FUNCTION IF EXISTS `Get_Num_arch`;
CREATE FUNCTION `Get_Num_arch`(p_id BIGINT) RETURNS varchar(30)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT CONCAT(YEAR(af_date_arch), '/', af_num_arch) FROM affaire WHERE af_Id = p_id)
$$

DROP FUNCTION IF EXISTS `Get_Affaire_Date`;
CREATE FUNCTION `Get_Affaire_Date`(p_num INT, p_anne INT) RETURNS date
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT ReDate FROM retard WHERE Pe_afnum = p_num AND Pe_afanne = p_anne
         ORDER BY ReDate DESC, created_at DESC, Re_id DESC LIMIT 1)
$$

DROP FUNCTION IF EXISTS `Get_Affaire_Cause`;
CREATE FUNCTION `Get_Affaire_Cause`(p_num INT, p_anne INT) RETURNS varchar(40)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Re_Cause FROM retard WHERE Pe_afnum = p_num AND Pe_afanne = p_anne
         ORDER BY ReDate DESC, created_at DESC, Re_id DESC LIMIT 1)
$$

DROP FUNCTION IF EXISTS `Get_Nature_Nom`;
CREATE FUNCTION `Get_Nature_Nom`(p_id INT) RETURNS varchar(50)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Na_Nom FROM nature WHERE Na_id = p_id)
$$

DROP FUNCTION IF EXISTS `Get_Nature_id`;
CREATE FUNCTION `Get_Nature_id`(p_nom VARCHAR(255)) RETURNS int(11)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Na_id FROM nature WHERE Na_Nom = p_nom ORDER BY Na_id LIMIT 1)
$$

DROP FUNCTION IF EXISTS `Get_Court_Nom`;
CREATE FUNCTION `Get_Court_Nom`(p_id BIGINT) RETURNS varchar(100)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Co_Nom FROM court WHERE Co_id = p_id)
$$

DROP FUNCTION IF EXISTS `GetCourtId`;
CREATE FUNCTION `GetCourtId`(p_nom VARCHAR(255)) RETURNS bigint(20)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Co_id FROM court WHERE Co_Nom = p_nom ORDER BY Co_id LIMIT 1)
$$

DROP FUNCTION IF EXISTS `GET_CLASSE_NOM`;
CREATE FUNCTION `GET_CLASSE_NOM`(p_classe INT) RETURNS varchar(30)
    DETERMINISTIC
    NO SQL
RETURN CASE p_classe
         WHEN 0 THEN 'محكمة'
         WHEN 1 THEN 'مجلس'
         WHEN 2 THEN 'محكمة عليا'
         WHEN 3 THEN 'محكمة ادارية'
         WHEN 4 THEN 'مجلس الدولة'
         WHEN 5 THEN 'محكمة الجنايات'
         WHEN 6 THEN 'محكمة عسكرية'
         ELSE 'غير متوفر'
       END
$$

DROP FUNCTION IF EXISTS `GETCLIENTNOM`;
CREATE FUNCTION `GETCLIENTNOM`(p_id BIGINT) RETURNS varchar(255)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Cl_Nom FROM client WHERE Cl_Id = p_id AND deleted = 0)
$$

DROP FUNCTION IF EXISTS `GetAdd_Client`;
CREATE FUNCTION `GetAdd_Client`(p_id BIGINT) RETURNS varchar(255)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT REPLACE(Cl_Prenom, CHAR(13, 10 USING utf8mb4), ',') FROM client WHERE Cl_Id = p_id AND deleted = 0)
$$

DROP FUNCTION IF EXISTS `GETTOTAL`;
CREATE FUNCTION `GETTOTAL`(p_client BIGINT) RETURNS decimal(18,2)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN CAST(IFNULL((SELECT SUM(af_Prix) FROM affaire WHERE af_Client = p_client AND deleted = 0), 0)
            AS DECIMAL(18,2))
$$

DROP FUNCTION IF EXISTS `GETVERSEMENT`;
CREATE FUNCTION `GETVERSEMENT`(p_client BIGINT) RETURNS decimal(18,2)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN CAST(IFNULL((SELECT SUM(Pai_Prix) FROM paiement WHERE Pai_Client = p_client AND deleted = 0), 0)
            AS DECIMAL(18,2))
$$

DROP FUNCTION IF EXISTS `GetCredit`;
CREATE FUNCTION `GetCredit`(p_client BIGINT) RETURNS decimal(18,2)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN GETTOTAL(p_client) - GETVERSEMENT(p_client)
$$

DROP FUNCTION IF EXISTS `ClNbAffaire2`;
CREATE FUNCTION `ClNbAffaire2`(p_client BIGINT) RETURNS int(11)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT COUNT(*) FROM affaire WHERE af_Client = p_client AND deleted = 0)
$$

-- af_user holds the account number as text; it is compared as text so that
-- a stray non-numeric value is a non-match, not a strict-mode error.
DROP FUNCTION IF EXISTS `ClNbAffaire`;
CREATE FUNCTION `ClNbAffaire`(p_user INT, p_client BIGINT) RETURNS int(11)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN IF(p_user = 0, 1,
          (SELECT COUNT(*) FROM affaire WHERE af_Client = p_client AND af_user = CAST(p_user AS CHAR)))
$$

DROP FUNCTION IF EXISTS `Get_User_Nom`;
CREATE FUNCTION `Get_User_Nom`(p_id INT) RETURNS varchar(40)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Us_Nom FROM `user` WHERE Us_id = p_id)
$$

DROP FUNCTION IF EXISTS `Get_User_id`;
CREATE FUNCTION `Get_User_id`(p_nom VARCHAR(255)) RETURNS int(11)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT Us_id FROM `user` WHERE Us_Nom = p_nom ORDER BY Us_id LIMIT 1)
$$

-- 1: the account may see the case; 0: it is another account's confidential case.
DROP FUNCTION IF EXISTS `Get_permission`;
CREATE FUNCTION `Get_permission`(p_case BIGINT, p_user INT) RETURNS int(11)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT CASE WHEN af_user = CAST(p_user AS CHAR) THEN 1
                    WHEN af_secret = 1 THEN 0
                    ELSE 1 END
          FROM affaire WHERE af_Id = p_case)
$$

DROP FUNCTION IF EXISTS `IsDisponible`;
CREATE FUNCTION `IsDisponible`(p_val BOOLEAN) RETURNS varchar(50)
    DETERMINISTIC
    NO SQL
RETURN IF(p_val, 'متوفرة', 'غير متوفرة')
$$

-- The search form of a text, the same mapping as the application's search
-- normalisation: alef with hamza or madda as bare alef, alef maqsura as yeh,
-- teh marbuta as heh, Arabic-Indic digits as Latin ones. Searches compare
-- SearchKey(stored text) with the normalised typed text.
DROP FUNCTION IF EXISTS `SearchKey`;
CREATE FUNCTION `SearchKey`(p_text TEXT) RETURNS text CHARSET utf8mb4 COLLATE utf8mb4_general_ci
    DETERMINISTIC NO SQL
RETURN REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(p_text, 'أ', 'ا'), 'إ', 'ا'), 'آ', 'ا'), 'ٱ', 'ا'), 'ى', 'ي'), 'ة', 'ه'), '٠', '0'), '١', '1'), '٢', '2'), '٣', '3'), '٤', '4'), '٥', '5'), '٦', '6'), '٧', '7'), '٨', '8'), '٩', '9')
$$

-- One byte per character of a search text: the low byte of each character's
-- weight in the tables' collation. Texts equal under the collation give equal
-- images, so a text containing another contains its image too.
DROP FUNCTION IF EXISTS `SearchImage`;
CREATE FUNCTION `SearchImage`(p_text TEXT) RETURNS varbinary(1300)
    DETERMINISTIC NO SQL
RETURN REGEXP_REPLACE(WEIGHT_STRING(CONVERT(p_text USING utf8mb4) COLLATE utf8mb4_general_ci), '(?s).(.)', '\\1')
$$
