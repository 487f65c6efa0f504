-- The lines the ticket-line correction looks at: flags that a final ticket's line would not
-- have, or a product name, code or weight missing. Indexed as 1 (the rest as NULL), they
-- are found without a pass over every line.
CREATE INDEX IX_TICKETITEMS_TO_CORRECT ON TICKETITEMS COMPUTED BY
  (IIF(COALESCE(DEBITQUANTITYFLAG, 0) <> 1 OR COALESCE(CREDITQUANTITYFLAG, 0) <> 1
       OR COALESCE(DEBITALLOCATEDFLAG, 0) <> 0 OR COALESCE(CREDITALLOCATEDFLAG, 0) <> 0
       OR PROD_NAME IS NULL OR PROD_CODE IS NULL OR UNITWEIGHT IS NULL, 1, NULL));
