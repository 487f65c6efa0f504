-- Tickets by posting time over every mud company: the product tracking report's period.
CREATE INDEX IX_TICKETS_DONE ON TICKETS (DATETIMECOMPLETED);
