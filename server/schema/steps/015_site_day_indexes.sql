-- A site's first ticket by its ship-to or sold-to site: the service reports show the day
-- each site was started.
CREATE INDEX IX_TICKETS_SHIPTO_DAY ON TICKETS (SHIPTOSITE_UNIQUENUM, ISSUEDATE);
CREATE INDEX IX_TICKETS_SOLDTO_DAY ON TICKETS (SOLDTOSITE_UNIQUENUM, ISSUEDATE);
