-- Each demo ticket carries the sales type its desk's dialog would have given it when it
-- was first opened: an order to a well site is a well-site sale, one to a customer alone
-- a customer sale, a field transfer always goes between sites, a stock transfer to a
-- warehouse is a warehouse transfer; truck, van and production tickets are billed to
-- their customer.  Without it the desks showed an empty sales type for every demo order.
UPDATE TICKETS SET SALES_TYPE = 'W' WHERE SALES_TYPE IS NULL AND TICKET_TYPE IN ('DP', 'DL', 'DT', 'CP', 'CL', 'CT')
  AND SOLDTOSITE_UNIQUENUM IS NOT NULL;
UPDATE TICKETS SET SALES_TYPE = 'C' WHERE SALES_TYPE IS NULL AND TICKET_TYPE IN ('DP', 'DL', 'DT', 'CP', 'CL', 'CT')
  AND CUST_UNIQUENUM IS NOT NULL;
UPDATE TICKETS SET SALES_TYPE = 'W' WHERE SALES_TYPE IS NULL AND TICKET_TYPE IN ('FP', 'FL', 'FT');
UPDATE TICKETS SET SALES_TYPE = 'W' WHERE SALES_TYPE IS NULL AND TICKET_TYPE IN ('SP', 'SL', 'ST')
  AND DEST_HOUSE_UNIQUENUM IS NOT NULL;
UPDATE TICKETS SET SALES_TYPE = 'C' WHERE SALES_TYPE IS NULL AND TICKET_TYPE IN ('SP', 'SL', 'ST', 'TP', 'TL', 'TT', 'VP', 'VL', 'VT', 'PP', 'PR')
  AND CUST_UNIQUENUM IS NOT NULL;
