-- Each line that moves stock (see STOCK_RULES.md): a narrow copy of the line under its
-- stock row and move day, with only what the monthly report's walk reads of the line and
-- its ticket, kept by the line and ticket triggers.  A stock row's lines of a period lie
-- together here, where in TICKETITEMS they lie one to a page among years of other lines.
CREATE TABLE STOCK_MOVE_LINES (
  TICKET_UNIQUENUM INTEGER NOT NULL,
  TICKET_ENTRYNO INTEGER NOT NULL,
  PROD_UNIQUENUM INTEGER NOT NULL,
  MOVE_DATE DATE NOT NULL,
  TICKET_ID VARCHAR(12),
  TICKET_TYPE VARCHAR(2),
  ISSUEDATE DATE,
  COMPLETED DATE,
  DEBITQUANTITY DOUBLE PRECISION,
  CREDITQUANTITY DOUBLE PRECISION,
  PROD_NAME VARCHAR(60),
  PROD_CODE VARCHAR(20),
  UNITWEIGHT DOUBLE PRECISION,
  TANK_UNIQUENUM INTEGER,
  TANK_NAME VARCHAR(100),
  CONSTRAINT PK_STOCK_MOVE_LINES PRIMARY KEY (TICKET_UNIQUENUM, TICKET_ENTRYNO)
);
