-- The processed-lock work list becomes each connection's own (next step): one shared
-- table let one workstation's "DELETE FROM PROCESS_LOCKED_TICKETS" empty every other's.
-- A list lasts no longer than its connection, so nothing in it is kept.
DROP TABLE PROCESS_LOCKED_TICKETS;
