-- Per transaction: the site short-stock report's sums per product and warehouse, made in one
-- pass over the site's moves and read twice (the warehouses' columns, then the rows).  A
-- call's rows carry its own number, so two reports open on one connection keep theirs.
CREATE GLOBAL TEMPORARY TABLE W_SITE_SHORT_SUMS (
  CALL_NO INTEGER NOT NULL,
  PROD_NAME VARCHAR(60),
  PROD_CODE VARCHAR(20),
  UNITWEIGHT DOUBLE PRECISION,
  HOUSE_UNIQUENUM INTEGER,
  QC DOUBLE PRECISION,
  QB DOUBLE PRECISION
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_W_SITE_SHORT_SUMS_CALL ON W_SITE_SHORT_SUMS (CALL_NO);
