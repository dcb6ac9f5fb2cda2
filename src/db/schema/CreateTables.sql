-- Tables of the office database. Running this part again empties the database.
-- Keys of the main tables are filled by the insert triggers (CreateTriggers);
-- -1 (or '-1') is the "no key yet" value an insert leaves in place.
-- Time stamps are declared with an explicit default and no ON UPDATE clause:
-- updated_at is moved by the triggers alone (judicial_actions excepted).

SET @disable_triggers = 1;

DROP TABLE IF EXISTS `affaire`;
CREATE TABLE `affaire` (
  `af_Id` bigint(20) NOT NULL DEFAULT -1,
  `af_Num` int(11) NOT NULL,
  `af_NumCourt` varchar(11) DEFAULT NULL,
  `af_Class` int(11) NOT NULL,
  `af_TypeClient` varchar(30) NOT NULL,
  `af_Client` bigint(20) NOT NULL,
  `af_objectife` varchar(255) NOT NULL,
  `af_DateDossier` date NOT NULL,
  `af_Contre` varchar(255) NOT NULL,
  `af_Observation` varchar(200) DEFAULT NULL,
  `af_Prix` float DEFAULT NULL,
  `Af_Lieu` bigint(20) DEFAULT NULL,
  `af_Anne` int(11) NOT NULL,
  `af_Arch` int(11) NOT NULL DEFAULT 1,
  `Af_Nature` int(11) NOT NULL,
  `VERDICT` varchar(255) DEFAULT NULL,
  `af_NetUser` varchar(20) DEFAULT NULL,
  `af_NetPass` varchar(20) DEFAULT NULL,
  `af_user` varchar(20) DEFAULT NULL,
  `af_NUM_EnQ` varchar(20) DEFAULT NULL,
  `af_type_2` varchar(20) DEFAULT NULL,
  `af_secret` int(11) NOT NULL DEFAULT 0,
  `af_plus1` date DEFAULT NULL,
  `af_num_arch` int(11) DEFAULT NULL,
  `af_date_arch` datetime DEFAULT NULL,
  `af_dernier_up` datetime DEFAULT NULL,
  `af_date_VERDICT` date DEFAULT NULL,
  `af_Temoins` varchar(200) DEFAULT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  -- 1 when another live case of the year holds the same number (two
  -- installations numbered apart); the lowest key keeps it. Never synchronised.
  `af_num_shared` tinyint(1) NOT NULL DEFAULT 0,
  -- The office number while the case is live: NULL once deleted or shared, so
  -- the unique key below holds live cases only.
  `af_live_num` int(11) GENERATED ALWAYS AS (IF(`deleted` = 0 AND `af_num_shared` = 0, `af_Num`, NULL)) VIRTUAL,
  PRIMARY KEY (`af_Id`),
  UNIQUE KEY `affaire_live_num` (`af_live_num`, `af_Anne`),
  KEY `affaire_num_anne` (`af_Num`, `af_Anne`),
  KEY `affaire_anne` (`af_Anne`),
  KEY `affaire_client` (`af_Client`),
  KEY `affaire_lieu` (`Af_Lieu`),
  KEY `affaire_plus1` (`af_plus1`),
  KEY `affaire_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `client`;
CREATE TABLE `client` (
  `Cl_Id` bigint(20) NOT NULL DEFAULT -1,
  `Cl_Nom` varchar(255) NOT NULL,
  `Cl_Prenom` varchar(255) NOT NULL,
  `Cl_tell` varchar(20) DEFAULT NULL,
  `Cl_tell2` varchar(20) DEFAULT NULL,
  `Cl_Email` varchar(40) DEFAULT NULL,
  `Cl_lieu` varchar(255) DEFAULT NULL,
  `Cl_date` varchar(10) DEFAULT NULL,
  `CL_type` int(2) NOT NULL DEFAULT 0,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`Cl_Id`),
  KEY `client_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `court`;
CREATE TABLE `court` (
  `Co_id` bigint(20) NOT NULL DEFAULT -1,
  `Co_Nom` varchar(80) NOT NULL,
  `co_class` int(11) NOT NULL,
  `Co_wilaya` varchar(20) NOT NULL,
  `Co_Tell` varchar(10) NOT NULL,
  `Co_fax` varchar(10) NOT NULL,
  `Co_Email` varchar(30) NOT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`Co_id`),
  KEY `court_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `nature`;
CREATE TABLE `nature` (
  `Na_id` int(11) NOT NULL AUTO_INCREMENT,
  `Na_Nom` varchar(30) NOT NULL,
  `Na_1` tinyint(1) NOT NULL DEFAULT 0,
  `Na_2` tinyint(1) NOT NULL DEFAULT 0,
  `Na_3` tinyint(1) NOT NULL DEFAULT 0,
  `Na_4` tinyint(1) NOT NULL DEFAULT 0,
  `Na_5` tinyint(1) NOT NULL DEFAULT 0,
  `Na_6` tinyint(1) NOT NULL DEFAULT 0,
  `Na_7` tinyint(1) NOT NULL DEFAULT 0,
  `Na_Class` int(11) NOT NULL DEFAULT 0,
  PRIMARY KEY (`Na_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `retard`;
CREATE TABLE `retard` (
  `Re_id` bigint(20) NOT NULL DEFAULT -1,
  `Pe_afnum` int(11) NOT NULL,
  `ReDate` date NOT NULL,
  `Re_Cause` varchar(40) DEFAULT NULL,
  `Pe_afanne` int(11) NOT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  `id_af` bigint(20) DEFAULT NULL,
  PRIMARY KEY (`Re_id`),
  KEY `retard_case` (`Pe_afnum`, `Pe_afanne`),
  KEY `retard_id_af` (`id_af`),
  KEY `retard_redate` (`ReDate`),
  KEY `retard_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `retard2`;
CREATE TABLE `retard2` (
  `Re_affaire` bigint(20) NOT NULL DEFAULT -1,
  `ReDate` date DEFAULT NULL,
  `Re_Cause` varchar(40) DEFAULT NULL,
  `Pe_afnum` int(11) DEFAULT NULL,
  `Pe_afanne` int(11) DEFAULT NULL,
  `nbr_retard` int(11) DEFAULT 0,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`Re_affaire`),
  KEY `retard2_redate` (`ReDate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `paiement`;
CREATE TABLE `paiement` (
  `Pai_id` bigint(20) NOT NULL DEFAULT -1,
  `Pai_Client` bigint(20) NOT NULL DEFAULT -1,
  `Pai_Date` date NOT NULL,
  `Pai_Prix` float NOT NULL,
  `Pai_Affaire` bigint(20) NOT NULL DEFAULT -1,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`Pai_id`),
  KEY `paiement_affaire` (`Pai_Affaire`),
  KEY `paiement_client` (`Pai_Client`),
  KEY `paiement_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `report`;
CREATE TABLE `report` (
  `an_id` bigint(20) NOT NULL DEFAULT -1,
  `an_aff` bigint(20) NOT NULL DEFAULT -1,
  `an_nom` varchar(20) NOT NULL,
  `an_bath` varchar(60) NOT NULL,
  `Bfile` longblob DEFAULT NULL,
  `Ext` varchar(10) DEFAULT '.doc',
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`an_id`),
  KEY `report_aff` (`an_aff`),
  KEY `report_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `annexe`;
CREATE TABLE `annexe` (
  `an_id` bigint(20) NOT NULL DEFAULT -1,
  `an_aff` bigint(20) NOT NULL DEFAULT -1,
  `an_nom` varchar(30) NOT NULL,
  `an_bath` varchar(50) NOT NULL,
  `Bfile` longblob DEFAULT NULL,
  `Ext` varchar(10) NOT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`an_id`),
  KEY `annexe_aff` (`an_aff`),
  KEY `annexe_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `formular`;
CREATE TABLE `formular` (
  `fo_id` bigint(20) NOT NULL DEFAULT -1,
  `fo_nom` varchar(25) NOT NULL,
  `fo_path` varchar(60) NOT NULL,
  `fo_type` int(11) NOT NULL DEFAULT 0,
  `fo_file` longblob DEFAULT NULL,
  `Ext` varchar(10) DEFAULT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`fo_id`),
  KEY `formular_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `user`;
CREATE TABLE `user` (
  `Us_id` int(11) NOT NULL AUTO_INCREMENT,
  `Us_Nom` varchar(30) NOT NULL,
  `Us_pass` varchar(255) NOT NULL,
  `Us_role` int(11) NOT NULL DEFAULT 0,
  `Us_DTD` varchar(20) DEFAULT NULL,
  `photo` longblob DEFAULT NULL,
  `theme` int(11) NOT NULL DEFAULT 0,
  `us_Type` int(11) NOT NULL,
  `us_syc_path` varchar(100) NOT NULL DEFAULT 'D:Affaires',
  `us_syc` int(11) NOT NULL DEFAULT 0,
  `us_prs1` int(11) DEFAULT NULL,
  `us_langue` int(11) DEFAULT 0,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`Us_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `bureau`;
CREATE TABLE `bureau` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `bureau_Nom` text NOT NULL,
  `Version_db` int(11) DEFAULT 20,
  `Version` float NOT NULL DEFAULT 2.9,
  `last_sync` timestamp NULL DEFAULT NULL,
  `access_token` text DEFAULT NULL,
  `last_sync_doc_down` timestamp NULL DEFAULT NULL,
  `last_sync_down` timestamp NULL DEFAULT NULL,
  `last_sync_up` timestamp NULL DEFAULT NULL,
  `last_sync_doc_up` timestamp NULL DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `alert`;
CREATE TABLE `alert` (
  `id` varchar(20) NOT NULL DEFAULT '-1',
  `topic` varchar(50) DEFAULT NULL,
  `dt_appointment` date DEFAULT NULL,
  `time_appointment` time DEFAULT NULL,
  `client` varchar(40) DEFAULT NULL,
  `Subject` varchar(255) DEFAULT NULL,
  `deleted` tinyint(4) DEFAULT 0,
  `deleted_at` timestamp NULL DEFAULT NULL,
  `is_urgent` tinyint(1) NOT NULL DEFAULT 0,
  `priority` int(11) DEFAULT NULL,
  `category` varchar(40) DEFAULT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  PRIMARY KEY (`id`),
  KEY `alert_dt_appointment` (`dt_appointment`),
  KEY `alert_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `deadlines`;
CREATE TABLE `deadlines` (
  `id` bigint(20) unsigned NOT NULL,
  `affaire` bigint(20) DEFAULT 0,
  `uuid` char(36) NOT NULL,
  `case_title` varchar(191) NOT NULL,
  `case_number` varchar(191) DEFAULT NULL,
  `type_key` varchar(50) DEFAULT NULL,
  `type_label` varchar(100) DEFAULT NULL,
  `base_date` date DEFAULT NULL,
  `duration_days` int(11) DEFAULT 0,
  `deadline_date` date DEFAULT NULL,
  `note` text DEFAULT NULL,
  `done` tinyint(1) NOT NULL DEFAULT 0,
  `notification_ids` longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted_at` timestamp NULL DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `deadlines_deadline_date` (`deadline_date`),
  KEY `deadlines_affaire` (`affaire`),
  KEY `deadlines_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

DROP TABLE IF EXISTS `charge`;
CREATE TABLE `charge` (
  `Fac_id` bigint(20) NOT NULL,
  `Fac_num` varchar(10) NOT NULL,
  `Fac_desc` varchar(100) DEFAULT NULL,
  `Fac_Date` date NOT NULL,
  `Fac_Fourni` int(11) DEFAULT 0,
  `Fac_TVA` float NOT NULL DEFAULT 0,
  `Fac_Personne_nom` varchar(30) DEFAULT NULL,
  `Fac_TYPE` varchar(20) DEFAULT NULL,
  `Fac_sTYPE` varchar(20) DEFAULT NULL,
  `Fac_Achat` tinyint(1) DEFAULT 1,
  `Fac_location` tinyint(1) DEFAULT 0,
  `fac_id_projet` int(11) DEFAULT 0,
  `Fac_Client` int(11) DEFAULT NULL,
  `Fac_Command` tinyint(1) DEFAULT 0,
  `Fac_paie` int(11) DEFAULT 0,
  `Fac_HT` float DEFAULT 0,
  `Fac_TTC` float DEFAULT 0,
  `Fac_sTVA` varchar(45) DEFAULT NULL,
  `status` varchar(30) DEFAULT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  PRIMARY KEY (`Fac_id`),
  KEY `charge_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `judicial_actions`;
CREATE TABLE `judicial_actions` (
  `id` bigint(20) NOT NULL,
  `numero` varchar(20) DEFAULT NULL,
  `Huissier` varchar(40) NOT NULL,
  `type_action` varchar(20) DEFAULT NULL,
  `client_id` bigint(20) DEFAULT NULL,
  `case_id` bigint(20) DEFAULT NULL,
  `date_request` date NOT NULL,
  `requester` varchar(50) DEFAULT NULL,
  `address` varchar(40) DEFAULT NULL,
  `status` varchar(20) DEFAULT 'جاري',
  `notes` text DEFAULT NULL,
  `created_at` timestamp NOT NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),
  PRIMARY KEY (`id`),
  KEY `judicial_actions_case` (`case_id`),
  KEY `judicial_actions_updated_at` (`updated_at`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `tsites`;
CREATE TABLE `tsites` (
  `siteid` varchar(20) NOT NULL DEFAULT '-1',
  `Sitenom` varchar(30) NOT NULL,
  `Siteadd` varchar(50) NOT NULL,
  `siteuser` int(11) NOT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`siteid`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `session`;
CREATE TABLE `session` (
  `Se_Id` varchar(20) NOT NULL DEFAULT '-1',
  `Se_Date` date NOT NULL,
  `Se_Cause` varchar(20) NOT NULL,
  `Se_Affaire` bigint(20) NOT NULL,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp(),
  `deleted` tinyint(4) DEFAULT 0,
  PRIMARY KEY (`Se_Id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Cloud synchronisation settings: one row, id = 1. The cursors are DATETIME
-- so that '1970-01-01 00:00:00' ("never") is storable in every time zone.
-- local_push_mark: the office's own clock when the last complete push began.
DROP TABLE IF EXISTS `sync_config`;
CREATE TABLE `sync_config` (
  `id` int(11) NOT NULL,
  `base_url` varchar(255) DEFAULT NULL,
  `token` text DEFAULT NULL,
  `owner_phone` varchar(40) DEFAULT NULL,
  `device_id` bigint(20) DEFAULT NULL,
  `device_index` int(11) NOT NULL DEFAULT 0,
  `max_devices` int(11) NOT NULL DEFAULT 50,
  `last_push_cursor` datetime DEFAULT '1970-01-01 00:00:00',
  `last_pull_cursor` datetime DEFAULT '1970-01-01 00:00:00',
  `last_sync_at` datetime DEFAULT '1970-01-01 00:00:00',
  `last_sync_status` varchar(20) DEFAULT NULL,
  `last_sync_error` varchar(255) DEFAULT NULL,
  `local_push_mark` datetime DEFAULT '1970-01-01 00:00:00',
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The version of each synchronised row this installation last sent or
-- received: SHA-1 of the row as pushed (its updated_at included) and of its
-- document. A push sends only rows that differ from it; a pull leaves a row
-- with a newer unsent local edit alone.
DROP TABLE IF EXISTS `sync_versions`;
CREATE TABLE `sync_versions` (
  `table_name` varchar(64) NOT NULL,
  `row_key` varchar(64) NOT NULL,
  `row_digest` binary(20) NOT NULL,
  `doc_digest` binary(20) DEFAULT NULL,
  PRIMARY KEY (`table_name`, `row_key`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Pulled rows this office's tables refused, kept aside with the reason.
DROP TABLE IF EXISTS `sync_refused`;
CREATE TABLE `sync_refused` (
  `table_name` varchar(64) NOT NULL,
  `row_key` varchar(64) NOT NULL,
  `row_json` longtext NOT NULL,
  `reason` varchar(500) NOT NULL,
  `refused_at` timestamp NULL DEFAULT current_timestamp(),
  PRIMARY KEY (`table_name`, `row_key`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Deletions made outside the soft-delete scheme, waiting to be pushed.
DROP TABLE IF EXISTS `sync_deletions`;
CREATE TABLE `sync_deletions` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `table_name` varchar(64) NOT NULL,
  `source_id` varchar(64) NOT NULL,
  `synced` tinyint(1) NOT NULL DEFAULT 0,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  PRIMARY KEY (`id`),
  KEY `sync_deletions_pending` (`synced`, `table_name`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Office calendar: the non-working days that deadline arithmetic may skip.
-- A holiday with ho_yearly = 1 falls on the month and day of ho_date every year.
DROP TABLE IF EXISTS `holidays`;
CREATE TABLE `holidays` (
  `ho_id` int(11) NOT NULL AUTO_INCREMENT,
  `ho_date` date NOT NULL,
  `ho_name` varchar(100) NOT NULL,
  `ho_yearly` tinyint(1) NOT NULL DEFAULT 0,
  `deleted` tinyint(4) NOT NULL DEFAULT 0,
  `created_at` timestamp NULL DEFAULT current_timestamp(),
  `updated_at` timestamp NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),
  PRIMARY KEY (`ho_id`),
  KEY `holidays_date` (`ho_date`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row (id = 1): weekly rest days as a bit per weekday (bit 0 Monday ...
-- bit 6 Sunday; 48 = Friday and Saturday), whether a deadline ending on a
-- non-working day moves to the next working day, and the last Gregorian year
-- whose Hijri holidays were added.
DROP TABLE IF EXISTS `office_calendar`;
CREATE TABLE `office_calendar` (
  `id` int(11) NOT NULL,
  `cal_rest_days` int(11) NOT NULL DEFAULT 48,
  `cal_extend_deadlines` tinyint(1) NOT NULL DEFAULT 0,
  `cal_hijri_filled_to` int(11) NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per live case, kept by the triggers from vcase_search: the case
-- lists' order (latest hearing, cases without one first, then the key) as the
-- primary key, so a page of a list is a short walk of it; who may see the case;
-- the text the typed search matches, and an image of it of one byte per
-- character (its collation weights folded to a byte) that a plain byte LIKE
-- tests first: it can only let extra rows through, the text's LIKE decides.
DROP TABLE IF EXISTS `case_search`;
CREATE TABLE `case_search` (
  `s_dated` tinyint(1) NOT NULL,
  `s_date` date NOT NULL,
  `s_id` bigint(20) NOT NULL,
  `s_user` varchar(20) DEFAULT NULL,
  `s_secret` int(11) NOT NULL DEFAULT 0,
  `s_arch` int(11) NOT NULL DEFAULT 1,
  `s_class` int(11) DEFAULT NULL,
  `s_nature` int(11) DEFAULT NULL,
  `s_text` varchar(1300) DEFAULT NULL,
  `s_img` varbinary(1300) DEFAULT NULL,
  PRIMARY KEY (`s_dated`, `s_date`, `s_id`),
  UNIQUE KEY `case_search_id` (`s_id`),
  -- a state's cases in list order (the key's columns follow in the index),
  -- over all classes, in one class, and in one of its natures
  KEY `case_search_arch` (`s_arch`),
  KEY `case_search_class` (`s_arch`, `s_class`),
  KEY `case_search_nature` (`s_arch`, `s_class`, `s_nature`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The text inside each pleading and attachment, derived from its bytes in the
-- background: as read, for the sentence shown beside a match (doc_text), and
-- as the search reads it (doc_terms: each normalised, stemmed word once,
-- ending in '_' so no word is too short for the index or one of its
-- stopwords; a narrow table of its own, so the index's matches are read
-- fast). Rebuilt when missing; a document's new bytes remove its rows
-- (triggers), and it is read again.
DROP TABLE IF EXISTS `doc_text`;
CREATE TABLE `doc_text` (
  `d_kind` tinyint(4) NOT NULL,
  `d_id` bigint(20) NOT NULL,
  `d_state` tinyint(4) NOT NULL DEFAULT 0,
  `d_pages` int(11) NOT NULL DEFAULT 0,
  `d_text` mediumtext NOT NULL,
  `d_made` timestamp NOT NULL DEFAULT current_timestamp(),
  PRIMARY KEY (`d_kind`, `d_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP TABLE IF EXISTS `doc_terms`;
CREATE TABLE `doc_terms` (
  `d_kind` tinyint(4) NOT NULL,
  `d_id` bigint(20) NOT NULL,
  `d_terms` mediumtext NOT NULL,
  PRIMARY KEY (`d_kind`, `d_id`),
  FULLTEXT KEY `doc_terms_words` (`d_terms`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
