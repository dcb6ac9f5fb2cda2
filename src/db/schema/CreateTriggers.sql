-- Triggers: keys of new rows, change stamps, and the latest-hearing summary
-- (retard2). Helpers they share come first; routines are looked up when a
-- trigger fires, so the order against CreateFunction does not matter.
--
-- @disable_triggers: 1 switches key computation and stamping off (rows received
-- from elsewhere keep their own keys and times). Key triggers and the
-- stamp triggers of charge, deadlines and judicial_actions act unless it is 1;
-- the other stamp triggers act only once it was set to something other than 1.
-- The retard2 triggers always act.

-- A positive 63-bit key from the row's content, the time and random data.
-- Rows from several workstations and devices are merged, so 32 bits would
-- collide; UUID() and RAND() keep two identical inserts apart.
DROP FUNCTION IF EXISTS `NewRowKey`;
CREATE FUNCTION `NewRowKey`(src LONGTEXT) RETURNS bigint(20)
    NOT DETERMINISTIC
    NO SQL
RETURN GREATEST(1,
    CAST(CONV(LEFT(SHA1(CONCAT_WS('|', src, UUID(), RAND())), 16), 16, 10) AS UNSIGNED)
    & 9223372036854775807)
$$

-- The case a hearing belongs to: the first case not deleted with that number and year.
DROP FUNCTION IF EXISTS `HearingCase`;
CREATE FUNCTION `HearingCase`(p_num INT, p_anne INT) RETURNS bigint(20)
    NOT DETERMINISTIC
    READS SQL DATA
RETURN (SELECT af_Id FROM affaire
         WHERE af_Num = p_num AND af_Anne = p_anne AND deleted = 0
         ORDER BY af_Id LIMIT 1)
$$

-- Recomputes a case's latest-hearing summary from its live hearings: the
-- latest date (on a tie, p_prefer, the hearing just written, then the one
-- recorded last) and their number; no live hearing, no summary row.
-- p_skip is a hearing about to be deleted.
DROP PROCEDURE IF EXISTS `RefreshLatestHearing`;
CREATE PROCEDURE `RefreshLatestHearing`(IN p_case BIGINT, IN p_num INT, IN p_anne INT,
                                        IN p_prefer BIGINT, IN p_skip BIGINT)
    MODIFIES SQL DATA
BEGIN
  DECLARE v_date DATE DEFAULT NULL;
  DECLARE v_cause VARCHAR(40) DEFAULT NULL;
  DECLARE v_count INT DEFAULT 0;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_date = NULL;
  SELECT COUNT(*) INTO v_count
    FROM retard
   WHERE Pe_afnum = p_num AND Pe_afanne = p_anne AND deleted = 0
     AND (p_skip IS NULL OR Re_id <> p_skip);
  SELECT ReDate, Re_Cause INTO v_date, v_cause
    FROM retard
   WHERE Pe_afnum = p_num AND Pe_afanne = p_anne AND deleted = 0
     AND (p_skip IS NULL OR Re_id <> p_skip)
   ORDER BY ReDate DESC, (Re_id <=> p_prefer) DESC, created_at DESC, Re_id DESC
   LIMIT 1;
  IF v_date IS NULL THEN
    DELETE FROM retard2 WHERE Re_affaire = p_case;
  ELSEIF EXISTS (SELECT 1 FROM retard2 WHERE Re_affaire = p_case) THEN
    UPDATE retard2
       SET ReDate = v_date, Re_Cause = v_cause, updated_at = CURRENT_TIMESTAMP, nbr_retard = v_count
     WHERE Re_affaire = p_case;
  ELSE
    INSERT INTO retard2 (Re_affaire, ReDate, Re_Cause, Pe_afnum, Pe_afanne, nbr_retard)
    VALUES (p_case, v_date, v_cause, p_num, p_anne, v_count);
  END IF;
END
$$

-- Rewrites the case_search rows of one case ('a'), of the cases of one client
-- ('c') or of one court ('t') from vcase_search.
DROP PROCEDURE IF EXISTS `RefreshCaseSearch`;
CREATE PROCEDURE `RefreshCaseSearch`(IN p_kind CHAR(1), IN p_key BIGINT)
    MODIFIES SQL DATA
BEGIN
  IF p_kind = 'a' THEN
    DELETE FROM case_search WHERE s_id = p_key;
    INSERT INTO case_search (s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, s_img)
    SELECT s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, SearchImage(s_text)
      FROM vcase_search WHERE s_id = p_key;
  ELSEIF p_kind = 'c' THEN
    DELETE s FROM case_search s JOIN affaire a ON a.af_Id = s.s_id WHERE a.af_Client = p_key;
    INSERT INTO case_search (s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, s_img)
    SELECT s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, SearchImage(s_text)
      FROM vcase_search WHERE v_client = p_key;
  ELSEIF p_kind = 't' THEN
    DELETE s FROM case_search s JOIN affaire a ON a.af_Id = s.s_id WHERE a.Af_Lieu = p_key;
    INSERT INTO case_search (s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, s_img)
    SELECT s_dated, s_date, s_id, s_user, s_secret, s_arch, s_class, s_nature, s_text, SearchImage(s_text)
      FROM vcase_search WHERE v_court = p_key;
  END IF;
END
$$

DROP PROCEDURE IF EXISTS `NoteLatestHearing`;
DROP PROCEDURE IF EXISTS `FallBackLatestHearing`;

-- Keys. A row that arrives with a key keeps it; -1, 0, '' and NULL mean "none".

CREATE TRIGGER `taffaire_binsert` BEFORE INSERT ON `affaire` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.af_Id IS NULL OR NEW.af_Id IN (-1, 0)) THEN
    SET NEW.af_Id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.Af_Nature, ''), IFNULL(NEW.af_Class, ''),
        IFNULL(NEW.af_TypeClient, ''), IFNULL(NEW.af_Client, ''), IFNULL(NEW.af_Contre, ''),
        IFNULL(NEW.af_objectife, ''), SYSDATE(6), CRC32(0x04C11DB7)));
  END IF;
END
$$

CREATE TRIGGER `tclient_binsert` BEFORE INSERT ON `client` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.Cl_Id IS NULL OR NEW.Cl_Id IN (-1, 0)) THEN
    SET NEW.Cl_Id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.Cl_Nom, ''), SYSDATE(6)));
  END IF;
END
$$

CREATE TRIGGER `tcourt_binsert` BEFORE INSERT ON `court` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.Co_id IS NULL OR NEW.Co_id IN (-1, 0)) THEN
    SET NEW.Co_id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.Co_Nom, ''), SYSDATE(6), CRC32(0x04C11DB7)));
  END IF;
END
$$

CREATE TRIGGER `tpaiement_binsert` BEFORE INSERT ON `paiement` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.Pai_id IS NULL OR NEW.Pai_id IN (-1, 0)) THEN
    SET NEW.Pai_id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.Pai_Client, ''), IFNULL(NEW.Pai_Affaire, ''),
        IFNULL(NEW.Pai_Date, ''), IFNULL(NEW.Pai_Prix, ''), SYSDATE(6), CRC32(0x04C11DB7)));
  END IF;
END
$$

CREATE TRIGGER `treport_binsert` BEFORE INSERT ON `report` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.an_id IS NULL OR NEW.an_id IN (-1, 0)) THEN
    SET NEW.an_id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.an_aff, ''), IFNULL(NEW.an_nom, ''),
        IFNULL(NEW.an_bath, ''), SYSDATE(6), CRC32(0x04C11DB7)));
  END IF;
END
$$

CREATE TRIGGER `tannexe_binsert` BEFORE INSERT ON `annexe` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.an_id IS NULL OR NEW.an_id IN (-1, 0)) THEN
    SET NEW.an_id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.an_aff, ''), IFNULL(NEW.an_nom, ''),
        IFNULL(NEW.an_bath, ''), SYSDATE(6), CRC32(0x04C11DB7)));
  END IF;
END
$$

CREATE TRIGGER `tformular_binsert` BEFORE INSERT ON `formular` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.fo_id IS NULL OR NEW.fo_id IN (-1, 0)) THEN
    SET NEW.fo_id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.fo_nom, ''), IFNULL(NEW.fo_path, ''),
        IFNULL(NEW.fo_type, ''), SYSDATE(6), CRC32(0x04C11DB7)));
  END IF;
END
$$

CREATE TRIGGER `talert_binsert` BEFORE INSERT ON `alert` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.id IS NULL OR NEW.id IN ('-1', '0', '')) THEN
    SET NEW.id = CAST(NewRowKey(CONCAT_WS('|', IFNULL(NEW.topic, ''), IFNULL(NEW.dt_appointment, ''),
        IFNULL(NEW.Subject, ''), IFNULL(NEW.client, ''), SYSDATE(6), CRC32(0x04C11DB7))) AS CHAR);
  END IF;
END
$$

CREATE TRIGGER `charge_binsert` BEFORE INSERT ON `charge` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.Fac_id IS NULL OR NEW.Fac_id IN (-1, 0)) THEN
    SET NEW.Fac_id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.Fac_Personne_nom, ''), SYSDATE(6)));
  END IF;
END
$$

-- The deadline dialog sends placeholders for id and uuid: both are replaced
-- together. A row that comes with its own id (synchronisation) keeps its
-- uuid, which is its identity across devices, unless it has none.
CREATE TRIGGER `deadlines_binsert` BEFORE INSERT ON `deadlines` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    IF NEW.id IS NULL OR NEW.id = 0 THEN
      SET NEW.id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.deadline_date, ''), SYSDATE(6)));
      SET NEW.uuid = UUID();
    ELSEIF NEW.uuid IS NULL OR NEW.uuid = '' THEN
      SET NEW.uuid = UUID();
    END IF;
  END IF;
END
$$

CREATE TRIGGER `judicial_actions_binsert` BEFORE INSERT ON `judicial_actions` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.id IS NULL OR NEW.id IN (-1, 0)) THEN
    SET NEW.id = NewRowKey(CONCAT_WS('|', IFNULL(NEW.Huissier, ''), SYSDATE(6)));
  END IF;
END
$$

CREATE TRIGGER `tsession_binsert` BEFORE INSERT ON `session` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.Se_Id IS NULL OR NEW.Se_Id IN ('-1', '0', '')) THEN
    SET NEW.Se_Id = CAST(NewRowKey(CONCAT_WS('|', IFNULL(NEW.Se_Date, ''), IFNULL(NEW.Se_Cause, ''),
        IFNULL(NEW.Se_Affaire, ''), NOW(), CRC32(0x04C11DB7))) AS CHAR);
  END IF;
END
$$

CREATE TRIGGER `ttsites_binsert` BEFORE INSERT ON `tsites` FOR EACH ROW
BEGIN
  IF (@disable_triggers IS NULL OR @disable_triggers <> 1)
     AND (NEW.siteid IS NULL OR NEW.siteid IN ('-1', '0', '')) THEN
    SET NEW.siteid = CAST(NewRowKey(CONCAT_WS('|', IFNULL(NEW.Sitenom, ''), IFNULL(NEW.Siteadd, ''),
        IFNULL(NEW.siteuser, ''), NOW(), CRC32(0x04C11DB7))) AS CHAR);
  END IF;
END
$$

-- Change stamps. Null-safe: a value typed where there was none (or cleared) is a change too.

CREATE TRIGGER `taf_update` BEFORE UPDATE ON `affaire` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.af_Num <=> NEW.af_Num) OR NOT (OLD.af_NumCourt <=> NEW.af_NumCourt)
    OR NOT (OLD.af_Class <=> NEW.af_Class) OR NOT (OLD.af_TypeClient <=> NEW.af_TypeClient)
    OR NOT (OLD.af_Client <=> NEW.af_Client) OR NOT (OLD.af_objectife <=> NEW.af_objectife)
    OR NOT (OLD.af_DateDossier <=> NEW.af_DateDossier) OR NOT (OLD.af_Contre <=> NEW.af_Contre)
    OR NOT (OLD.af_Observation <=> NEW.af_Observation) OR NOT (OLD.af_Prix <=> NEW.af_Prix)
    OR NOT (OLD.Af_Lieu <=> NEW.Af_Lieu) OR NOT (OLD.af_Anne <=> NEW.af_Anne)
    OR NOT (OLD.af_Arch <=> NEW.af_Arch) OR NOT (OLD.Af_Nature <=> NEW.Af_Nature)
    OR NOT (OLD.VERDICT <=> NEW.VERDICT) OR NOT (OLD.af_NetUser <=> NEW.af_NetUser)
    OR NOT (OLD.af_NetPass <=> NEW.af_NetPass) OR NOT (OLD.af_user <=> NEW.af_user)
    OR NOT (OLD.af_NUM_EnQ <=> NEW.af_NUM_EnQ) OR NOT (OLD.af_type_2 <=> NEW.af_type_2)
    OR NOT (OLD.af_secret <=> NEW.af_secret) OR NOT (OLD.af_plus1 <=> NEW.af_plus1)
    OR NOT (OLD.af_num_arch <=> NEW.af_num_arch) OR NOT (OLD.af_date_arch <=> NEW.af_date_arch)
    OR NOT (OLD.af_dernier_up <=> NEW.af_dernier_up) OR NOT (OLD.af_date_VERDICT <=> NEW.af_date_VERDICT)
    OR NOT (OLD.af_Temoins <=> NEW.af_Temoins) OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tclient_update` BEFORE UPDATE ON `client` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Cl_Nom <=> NEW.Cl_Nom) OR NOT (OLD.Cl_Prenom <=> NEW.Cl_Prenom)
    OR NOT (OLD.Cl_tell <=> NEW.Cl_tell) OR NOT (OLD.Cl_tell2 <=> NEW.Cl_tell2)
    OR NOT (OLD.Cl_Email <=> NEW.Cl_Email) OR NOT (OLD.Cl_lieu <=> NEW.Cl_lieu)
    OR NOT (OLD.Cl_date <=> NEW.Cl_date) OR NOT (OLD.CL_type <=> NEW.CL_type)
    OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tcourt_update` BEFORE UPDATE ON `court` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Co_Nom <=> NEW.Co_Nom) OR NOT (OLD.co_class <=> NEW.co_class)
    OR NOT (OLD.Co_wilaya <=> NEW.Co_wilaya) OR NOT (OLD.Co_Tell <=> NEW.Co_Tell)
    OR NOT (OLD.Co_fax <=> NEW.Co_fax) OR NOT (OLD.Co_Email <=> NEW.Co_Email)
    OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tpaiement_update` BEFORE UPDATE ON `paiement` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Pai_Date <=> NEW.Pai_Date) OR NOT (OLD.Pai_Prix <=> NEW.Pai_Prix)
    OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `treport_update` BEFORE UPDATE ON `report` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.an_aff <=> NEW.an_aff) OR NOT (OLD.an_nom <=> NEW.an_nom)
    OR NOT (OLD.an_bath <=> NEW.an_bath) OR NOT (OLD.Bfile <=> NEW.Bfile)
    OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tannexe_update` BEFORE UPDATE ON `annexe` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.an_nom <=> NEW.an_nom) OR NOT (OLD.an_bath <=> NEW.an_bath)
    OR NOT (OLD.an_aff <=> NEW.an_aff) OR NOT (OLD.Bfile <=> NEW.Bfile)
    OR NOT (OLD.Ext <=> NEW.Ext) OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tformular_update` BEFORE UPDATE ON `formular` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.fo_nom <=> NEW.fo_nom) OR NOT (OLD.fo_path <=> NEW.fo_path)
    OR NOT (OLD.fo_type <=> NEW.fo_type) OR NOT (OLD.fo_file <=> NEW.fo_file)
    OR NOT (OLD.Ext <=> NEW.Ext) OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `talert_update` BEFORE UPDATE ON `alert` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Subject <=> NEW.Subject) OR NOT (OLD.topic <=> NEW.topic)
    OR NOT (OLD.dt_appointment <=> NEW.dt_appointment) OR NOT (OLD.time_appointment <=> NEW.time_appointment)
    OR NOT (OLD.client <=> NEW.client) OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tretard_update` BEFORE UPDATE ON `retard` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Pe_afnum <=> NEW.Pe_afnum) OR NOT (OLD.ReDate <=> NEW.ReDate)
    OR NOT (OLD.Re_Cause <=> NEW.Re_Cause) OR NOT (OLD.Pe_afanne <=> NEW.Pe_afanne)
    OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tuser_update` BEFORE UPDATE ON `user` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Us_Nom <=> NEW.Us_Nom) OR NOT (OLD.Us_pass <=> NEW.Us_pass)
    OR NOT (OLD.Us_DTD <=> NEW.Us_DTD) OR NOT (OLD.theme <=> NEW.theme)
    OR NOT (OLD.us_Type <=> NEW.us_Type) OR NOT (OLD.us_prs1 <=> NEW.us_prs1)
    OR NOT (OLD.us_langue <=> NEW.us_langue) OR NOT (OLD.us_syc <=> NEW.us_syc)
    OR NOT (OLD.us_syc_path <=> NEW.us_syc_path) OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tsession_update` BEFORE UPDATE ON `session` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Se_Date <=> NEW.Se_Date) OR NOT (OLD.Se_Cause <=> NEW.Se_Cause)
    OR NOT (OLD.Se_Affaire <=> NEW.Se_Affaire) OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `tsites_update` BEFORE UPDATE ON `tsites` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NOT NULL AND @disable_triggers <> 1 AND (
       NOT (OLD.Sitenom <=> NEW.Sitenom) OR NOT (OLD.Siteadd <=> NEW.Siteadd)
    OR NOT (OLD.siteuser <=> NEW.siteuser) OR NOT (OLD.deleted <=> NEW.deleted)) THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `charge_bupdate` BEFORE UPDATE ON `charge` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `deadlines_bupdate` BEFORE UPDATE ON `deadlines` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

CREATE TRIGGER `judicial_actions_bupdate` BEFORE UPDATE ON `judicial_actions` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    SET NEW.updated_at = CURRENT_TIMESTAMP;
  END IF;
END
$$

-- Latest hearing of each case (retard2), kept whatever @disable_triggers says.

CREATE TRIGGER `tretard_afInsert` AFTER INSERT ON `retard` FOR EACH ROW
BEGIN
  DECLARE v_case BIGINT DEFAULT HearingCase(NEW.Pe_afnum, NEW.Pe_afanne);
  IF v_case IS NOT NULL THEN
    CALL RefreshLatestHearing(v_case, NEW.Pe_afnum, NEW.Pe_afanne, NEW.Re_id, NULL);
  END IF;
END
$$

CREATE TRIGGER `tretard_afupdate` AFTER UPDATE ON `retard` FOR EACH ROW
BEGIN
  DECLARE v_case BIGINT DEFAULT HearingCase(OLD.Pe_afnum, OLD.Pe_afanne);
  DECLARE v_new_case BIGINT DEFAULT NULL;
  IF v_case IS NOT NULL THEN
    CALL RefreshLatestHearing(v_case, OLD.Pe_afnum, OLD.Pe_afanne, NEW.Re_id, NULL);
  END IF;
  -- A hearing moved to another case updates that case too.
  IF NOT (NEW.Pe_afnum <=> OLD.Pe_afnum AND NEW.Pe_afanne <=> OLD.Pe_afanne) THEN
    SET v_new_case = HearingCase(NEW.Pe_afnum, NEW.Pe_afanne);
    IF v_new_case IS NOT NULL THEN
      CALL RefreshLatestHearing(v_new_case, NEW.Pe_afnum, NEW.Pe_afanne, NEW.Re_id, NULL);
    END IF;
  END IF;
END
$$

CREATE TRIGGER `tretard_bef_delete` BEFORE DELETE ON `retard` FOR EACH ROW
BEGIN
  DECLARE v_case BIGINT DEFAULT HearingCase(OLD.Pe_afnum, OLD.Pe_afanne);
  IF v_case IS NOT NULL THEN
    CALL RefreshLatestHearing(v_case, OLD.Pe_afnum, OLD.Pe_afanne, NULL, OLD.Re_id);
  END IF;
END
$$

-- The typed search's rows (case_search), kept whatever @disable_triggers says.
-- Clients and courts count only when what the search shows of them changes.

CREATE TRIGGER `taffaire_search_ins` AFTER INSERT ON `affaire` FOR EACH ROW
BEGIN
  CALL RefreshCaseSearch('a', NEW.af_Id);
END
$$

CREATE TRIGGER `taffaire_search_upd` AFTER UPDATE ON `affaire` FOR EACH ROW
BEGIN
  IF NOT (NEW.af_Id <=> OLD.af_Id) THEN
    DELETE FROM case_search WHERE s_id = OLD.af_Id;
  END IF;
  IF NOT (NEW.af_Id <=> OLD.af_Id AND NEW.af_Num <=> OLD.af_Num AND NEW.af_Anne <=> OLD.af_Anne
          AND NEW.af_Client <=> OLD.af_Client AND NEW.af_TypeClient <=> OLD.af_TypeClient
          AND NEW.af_Contre <=> OLD.af_Contre AND NEW.af_objectife <=> OLD.af_objectife
          AND NEW.af_NumCourt <=> OLD.af_NumCourt AND NEW.Af_Lieu <=> OLD.Af_Lieu
          AND NEW.af_user <=> OLD.af_user AND NEW.af_secret <=> OLD.af_secret
          AND NEW.af_Arch <=> OLD.af_Arch AND NEW.af_Class <=> OLD.af_Class AND NEW.Af_Nature <=> OLD.Af_Nature
          AND NEW.deleted <=> OLD.deleted) THEN
    CALL RefreshCaseSearch('a', NEW.af_Id);
  END IF;
END
$$

CREATE TRIGGER `taffaire_search_del` AFTER DELETE ON `affaire` FOR EACH ROW
BEGIN
  DELETE FROM case_search WHERE s_id = OLD.af_Id;
END
$$

CREATE TRIGGER `tretard2_search_ins` AFTER INSERT ON `retard2` FOR EACH ROW
BEGIN
  CALL RefreshCaseSearch('a', NEW.Re_affaire);
END
$$

CREATE TRIGGER `tretard2_search_upd` AFTER UPDATE ON `retard2` FOR EACH ROW
BEGIN
  IF NOT (NEW.Re_affaire <=> OLD.Re_affaire AND NEW.ReDate <=> OLD.ReDate) THEN
    CALL RefreshCaseSearch('a', OLD.Re_affaire);
    IF NOT (NEW.Re_affaire <=> OLD.Re_affaire) THEN
      CALL RefreshCaseSearch('a', NEW.Re_affaire);
    END IF;
  END IF;
END
$$

CREATE TRIGGER `tretard2_search_del` AFTER DELETE ON `retard2` FOR EACH ROW
BEGIN
  CALL RefreshCaseSearch('a', OLD.Re_affaire);
END
$$

CREATE TRIGGER `tclient_search_ins` AFTER INSERT ON `client` FOR EACH ROW
BEGIN
  CALL RefreshCaseSearch('c', NEW.Cl_Id);
END
$$

CREATE TRIGGER `tclient_search_upd` AFTER UPDATE ON `client` FOR EACH ROW
BEGIN
  IF NOT (NEW.Cl_Id <=> OLD.Cl_Id AND NEW.Cl_Nom <=> OLD.Cl_Nom AND NEW.Cl_Prenom <=> OLD.Cl_Prenom
          AND NEW.deleted <=> OLD.deleted) THEN
    CALL RefreshCaseSearch('c', OLD.Cl_Id);
    IF NOT (NEW.Cl_Id <=> OLD.Cl_Id) THEN
      CALL RefreshCaseSearch('c', NEW.Cl_Id);
    END IF;
  END IF;
END
$$

CREATE TRIGGER `tclient_search_del` AFTER DELETE ON `client` FOR EACH ROW
BEGIN
  CALL RefreshCaseSearch('c', OLD.Cl_Id);
END
$$

CREATE TRIGGER `tcourt_search_ins` AFTER INSERT ON `court` FOR EACH ROW
BEGIN
  CALL RefreshCaseSearch('t', NEW.Co_id);
END
$$

CREATE TRIGGER `tcourt_search_upd` AFTER UPDATE ON `court` FOR EACH ROW
BEGIN
  IF NOT (NEW.Co_id <=> OLD.Co_id AND NEW.Co_Nom <=> OLD.Co_Nom AND NEW.deleted <=> OLD.deleted) THEN
    CALL RefreshCaseSearch('t', OLD.Co_id);
    IF NOT (NEW.Co_id <=> OLD.Co_id) THEN
      CALL RefreshCaseSearch('t', NEW.Co_id);
    END IF;
  END IF;
END
$$

CREATE TRIGGER `tcourt_search_del` AFTER DELETE ON `court` FOR EACH ROW
BEGIN
  CALL RefreshCaseSearch('t', OLD.Co_id);
END
$$

-- Rows of synchronised tables deleted for good wait in sync_deletions until
-- the next synchronisation sends them; deletions received from it are not sent back.

CREATE TRIGGER `court_sync_adelete` AFTER DELETE ON `court` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('court', OLD.`Co_id`);
  END IF;
END
$$

CREATE TRIGGER `alert_sync_adelete` AFTER DELETE ON `alert` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('alert', OLD.`id`);
  END IF;
END
$$

CREATE TRIGGER `formular_sync_adelete` AFTER DELETE ON `formular` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('formular', OLD.`fo_id`);
  END IF;
END
$$

CREATE TRIGGER `client_sync_adelete` AFTER DELETE ON `client` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('client', OLD.`Cl_Id`);
  END IF;
END
$$

CREATE TRIGGER `affaire_sync_adelete` AFTER DELETE ON `affaire` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('affaire', OLD.`af_Id`);
  END IF;
END
$$

CREATE TRIGGER `charge_sync_adelete` AFTER DELETE ON `charge` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('charge', OLD.`Fac_id`);
  END IF;
END
$$

CREATE TRIGGER `annexe_sync_adelete` AFTER DELETE ON `annexe` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('annexe', OLD.`an_id`);
  END IF;
END
$$

CREATE TRIGGER `report_sync_adelete` AFTER DELETE ON `report` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('report', OLD.`an_id`);
  END IF;
END
$$

CREATE TRIGGER `retard_sync_adelete` AFTER DELETE ON `retard` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('retard', OLD.`Re_id`);
  END IF;
END
$$

CREATE TRIGGER `judicial_actions_sync_adelete` AFTER DELETE ON `judicial_actions` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('judicial_actions', OLD.`id`);
  END IF;
END
$$

CREATE TRIGGER `deadlines_sync_adelete` AFTER DELETE ON `deadlines` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('deadlines', OLD.`id`);
  END IF;
END
$$

CREATE TRIGGER `paiement_sync_adelete` AFTER DELETE ON `paiement` FOR EACH ROW
BEGIN
  IF @disable_triggers IS NULL OR @disable_triggers <> 1 THEN
    INSERT INTO sync_deletions (table_name, source_id) VALUES ('paiement', OLD.`Pai_id`);
  END IF;
END
$$

-- A document's text is read again when its bytes change, however they were
-- written (synchronisation included); an office without the text table still
-- stores its documents.
CREATE TRIGGER `treport_text_ains` AFTER INSERT ON `report` FOR EACH ROW
BEGIN
  DECLARE CONTINUE HANDLER FOR 1146 BEGIN END;
  DELETE FROM doc_text WHERE d_kind = 1 AND d_id = NEW.an_id;
  DELETE FROM doc_terms WHERE d_kind = 1 AND d_id = NEW.an_id;
END
$$

CREATE TRIGGER `treport_text_aupd` AFTER UPDATE ON `report` FOR EACH ROW
BEGIN
  DECLARE CONTINUE HANDLER FOR 1146 BEGIN END;
  IF NOT (OLD.Bfile <=> NEW.Bfile) OR NOT (OLD.an_id <=> NEW.an_id) THEN
    DELETE FROM doc_text WHERE d_kind = 1 AND d_id = OLD.an_id;
    DELETE FROM doc_terms WHERE d_kind = 1 AND d_id = OLD.an_id;
  END IF;
END
$$

CREATE TRIGGER `tannexe_text_ains` AFTER INSERT ON `annexe` FOR EACH ROW
BEGIN
  DECLARE CONTINUE HANDLER FOR 1146 BEGIN END;
  DELETE FROM doc_text WHERE d_kind = 0 AND d_id = NEW.an_id;
  DELETE FROM doc_terms WHERE d_kind = 0 AND d_id = NEW.an_id;
END
$$

CREATE TRIGGER `tannexe_text_aupd` AFTER UPDATE ON `annexe` FOR EACH ROW
BEGIN
  DECLARE CONTINUE HANDLER FOR 1146 BEGIN END;
  IF NOT (OLD.Bfile <=> NEW.Bfile) OR NOT (OLD.an_id <=> NEW.an_id) THEN
    DELETE FROM doc_text WHERE d_kind = 0 AND d_id = OLD.an_id;
    DELETE FROM doc_terms WHERE d_kind = 0 AND d_id = OLD.an_id;
  END IF;
END
$$
