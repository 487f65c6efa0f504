-- The order desk's job numbers: a pick list takes the warehouse's next job number in the
-- transaction that lists the ticket, so two desks listing at once never share a "P/L"
-- number and a listing that fails leaves the counter where it was.

SET TERM ^ ;

-- Raises WAREHOUSES.JOBNO by one and returns the new number.  The UPDATE locks the
-- counter row; a taker that waited for another's commit gets an update conflict (read
-- committed, Firebird 3) and tries again on the committed value.
CREATE OR ALTER PROCEDURE W_NEXT_JOBNO (P_HOUSE_UNIQUENUM INTEGER)
RETURNS (JOBNO INTEGER)
AS
DECLARE TAKEN SMALLINT = 0;
DECLARE TRIES INTEGER = 0;
DECLARE STARTED TIMESTAMP;
DECLARE RETRY SMALLINT;
BEGIN
  WHILE (TAKEN = 0) DO
  BEGIN
    STARTED = CAST('NOW' AS TIMESTAMP);
    BEGIN
      UPDATE WAREHOUSES SET JOBNO = COALESCE(JOBNO, 0) + 1 WHERE HOUSE_UNIQUENUM = :P_HOUSE_UNIQUENUM
        RETURNING JOBNO INTO :JOBNO;
      IF (ROW_COUNT = 0) THEN
        EXCEPTION QVN_ERROR 'No warehouse ' || COALESCE(P_HOUSE_UNIQUENUM, 0) || ' for a job number';
      TAKEN = 1;
      WHEN GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK, GDSCODE LOCK_CONFLICT DO
      BEGIN
        TRIES = TRIES + 1;
        EXECUTE PROCEDURE W_RETRY_AFTER_CONFLICT :STARTED, :TRIES, 500 RETURNING_VALUES :RETRY;
        IF (RETRY = 0) THEN EXCEPTION;
      END
    END
  END
  SUSPEND;
END^

SET TERM ; ^
