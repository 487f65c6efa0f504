-- The weight of each ticket's lines, kept by the line trigger (see STOCK_RULES.md): the
-- weight reports read one row per ticket instead of every line.
CREATE TABLE TICKET_WEIGHTS (
  TICKET_UNIQUENUM INTEGER NOT NULL,
  WEIGHT DOUBLE PRECISION NOT NULL,
  CONSTRAINT PK_TICKET_WEIGHTS PRIMARY KEY (TICKET_UNIQUENUM)
);
