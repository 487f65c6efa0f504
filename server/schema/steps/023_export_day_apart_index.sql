-- The posted tickets whose lines the export files' balances count on another day than the
-- stock rows' day sums do: a prepared or listed type posted with a posting time (the files
-- count it on that day, the sums not at all), or a counting type posted without one (the
-- sums count it on its issue day, the files not at all). Indexed as 1 (the rest as NULL),
-- the few are found without a pass over the tickets.
CREATE INDEX IX_TICKETS_EXPORT_DAY_APART ON TICKETS COMPUTED BY
  (IIF(POSTED = 'T' AND COALESCE(VOID, 'F') <> 'T' AND SUBSTRING(TICKET_TYPE FROM 1 FOR 1) IN ('D', 'S', 'C', 'M', 'A', 'P')
       AND ((DATETIMECOMPLETED IS NOT NULL AND SUBSTRING(TICKET_TYPE FROM 2 FOR 1) IN ('P', 'L', ''))
         OR (DATETIMECOMPLETED IS NULL AND ISSUEDATE IS NOT NULL AND SUBSTRING(TICKET_TYPE FROM 2 FOR 1) NOT IN ('P', 'L', ''))), 1, NULL));
