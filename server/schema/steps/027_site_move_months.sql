-- What final well-site tickets moved at each site per month (see STOCK_RULES.md), kept
-- by the ticket and line triggers: a site's balance before a day reads these instead of
-- every line the site ever had.  Per ticket's warehouse and mud company, stock row, and the
-- line's own dangerous-goods mark and purchase name, as the well-site report groups them.
CREATE TABLE SITE_MOVE_MONTHS (
  SITE_UNIQUENUM INTEGER NOT NULL,
  MONTH_START DATE NOT NULL,
  HOUSE_UNIQUENUM INTEGER,
  MUD_UNIQUENUM INTEGER,
  PROD_UNIQUENUM INTEGER,
  DANGEROUSGOODS CHAR(1) NOT NULL,
  PROD_NAME_PURCHASED VARCHAR(60),
  LINES INTEGER NOT NULL,
  QTY DOUBLE PRECISION NOT NULL
);
CREATE INDEX IX_SITE_MOVE_MONTHS ON SITE_MOVE_MONTHS (SITE_UNIQUENUM, MONTH_START);
