-- The all-tickets file's balances become the transaction's, each file's under its call
-- number: one cache for the whole connection, cleared by each file at its start, gave a file
-- still open the balances of another file made meanwhile on the same connection.  Each file
-- works its balances out again, so nothing in the cache is kept.
DROP TABLE W_EXPORT_BALANCES;
CREATE GLOBAL TEMPORARY TABLE W_EXPORT_BALANCES (
  CALL_NO INTEGER NOT NULL,
  PROD_UNIQUENUM INTEGER NOT NULL,
  OPENBALANCE DOUBLE PRECISION,
  BALANCE DOUBLE PRECISION,
  CONSTRAINT PK_W_EXPORT_BALANCES PRIMARY KEY (CALL_NO, PROD_UNIQUENUM)
) ON COMMIT DELETE ROWS;
