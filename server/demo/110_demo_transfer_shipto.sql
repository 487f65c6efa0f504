-- The demo's posted field transfer goes from the Nisku well to another Boreal well, so it
-- prints, reprints and mails as a transfer must: with both sites.
UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 207 WHERE TICKET_UNIQUENUM = 1008 AND SHIPTOSITE_UNIQUENUM IS NULL;
