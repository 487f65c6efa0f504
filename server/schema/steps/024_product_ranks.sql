-- Per transaction: the place of each stock row's product (name, code, stock owner and unit
-- weight) in a report's order, so that the report sorts and groups its lines by a number
-- instead of by the names.  A call's rows carry its own number, so two reports open on one
-- connection keep theirs.
CREATE GLOBAL TEMPORARY TABLE W_PRODUCT_RANKS (
  CALL_NO INTEGER NOT NULL,
  PROD_UNIQUENUM INTEGER NOT NULL,
  RANK_NO INTEGER NOT NULL,
  PROD_NAME VARCHAR(60),
  PROD_CODE VARCHAR(20),
  VENDOR_NAME VARCHAR(100),
  UNITWEIGHT DOUBLE PRECISION,
  PROD_NAME_PURCHASED VARCHAR(60),
  DANGEROUSGOODS CHAR(1),
  MUD_UNIQUENUM INTEGER
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_W_PRODUCT_RANKS_PROD ON W_PRODUCT_RANKS (CALL_NO, PROD_UNIQUENUM);
CREATE INDEX IX_W_PRODUCT_RANKS_RANK ON W_PRODUCT_RANKS (CALL_NO, RANK_NO);
