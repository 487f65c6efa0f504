-- Key generators.  Every new row key comes from QVN_GEN_ID so that the client can
-- ask for a key before it inserts the row.

CREATE GENERATOR UNIQUENUM_GEN;
CREATE GENERATOR TICKET_UNIQUENUM_GEN;
CREATE GENERATOR AUDIT_UNIQUENUM_GEN;
-- Keys below 1000 are kept for built-in rows (superuser, demo data).
SET GENERATOR UNIQUENUM_GEN TO 100000;
SET GENERATOR TICKET_UNIQUENUM_GEN TO 500000;

CREATE EXCEPTION QVN_ERROR 'Database rule broken';

SET TERM ^ ;
CREATE OR ALTER PROCEDURE QVN_GEN_ID (GEN_NAME VARCHAR(31), STEP INTEGER)
RETURNS (GEN_VALUE INTEGER)
AS
BEGIN
  -- A step below one would hand out keys already given; a huge one would use up the
  -- integer keys of every table at once.  The client takes one key at a time.
  IF (STEP < 1 OR STEP > 100) THEN
    EXCEPTION QVN_ERROR 'A key generator step must be from 1 to 100, not ' || STEP;
  IF (UPPER(GEN_NAME) = 'TICKET_UNIQUENUM') THEN
    GEN_VALUE = GEN_ID(TICKET_UNIQUENUM_GEN, COALESCE(STEP, 1));
  ELSE IF (UPPER(GEN_NAME) = 'AUDIT_UNIQUENUM') THEN
    GEN_VALUE = GEN_ID(AUDIT_UNIQUENUM_GEN, COALESCE(STEP, 1));
  ELSE IF (UPPER(GEN_NAME) = 'UNIQUENUM') THEN
    GEN_VALUE = GEN_ID(UNIQUENUM_GEN, COALESCE(STEP, 1));
  ELSE
    EXCEPTION QVN_ERROR 'Unknown key generator ' || COALESCE(GEN_NAME, '<null>');
  SUSPEND;
END^
SET TERM ; ^
