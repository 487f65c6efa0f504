-- A product renamed keeps its previous name and code, the user who last wrote it under
-- that name, and when the name changed: the products register's history label reads them
-- ("Renamed from ...").  The writing user becomes the row's user.
SET TERM ^ ;

CREATE OR ALTER TRIGGER INVENTORY_BU_RENAMED FOR INVENTORY ACTIVE BEFORE UPDATE POSITION 10
AS
DECLARE WRITER INTEGER;
BEGIN
  IF (NEW.PROD_NAME IS DISTINCT FROM OLD.PROD_NAME) THEN
  BEGIN
    NEW.OLD_PROD_NAME = OLD.PROD_NAME;
    NEW.OLD_PROD_CODE = OLD.PROD_CODE;
    NEW.OLD_USER_UNIQUENUM = OLD.USER_UNIQUENUM;
    NEW.OLD_DATE_MODIFIED = CURRENT_TIMESTAMP;
    WRITER = CAST(RDB$GET_CONTEXT('USER_SESSION', 'QVN_USER') AS INTEGER);
    IF (WRITER IS NOT NULL) THEN
      NEW.USER_UNIQUENUM = WRITER;
  END
END^

SET TERM ; ^
