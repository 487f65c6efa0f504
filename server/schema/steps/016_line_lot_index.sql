-- The lines that carry a lot: the lot search reads those alone.
CREATE INDEX IX_TICKETITEMS_LOTS ON TICKETITEMS (LOTS);
