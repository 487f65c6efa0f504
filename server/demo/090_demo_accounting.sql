-- One mud company that sends its tickets to a Navision ledger, one to an AX ledger.
UPDATE MUDCOMPANIES SET NAVISION_TYPE = 'T' WHERE MUD_UNIQUENUM = 11;
UPDATE MUDCOMPANIES SET AX_TYPE = 'T' WHERE MUD_UNIQUENUM = 12;
