-- The tickets not posted (nor void) by issue day: the list of unposted tickets of a period
-- reads them alone, not every ticket (the rest index as NULL).
CREATE INDEX IX_TICKETS_UNPOSTED_DAY ON TICKETS COMPUTED BY
  (IIF(COALESCE(POSTED, 'F') <> 'T' AND COALESCE(VOID, 'F') <> 'T', ISSUEDATE, NULL));
