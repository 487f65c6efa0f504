-- Rocky Drilling Fluids keeps its bulk fluids in the Grande Prairie tank farm and sells
-- them itself: with itself as its wholesaler it can ship them out of the tanks.
UPDATE OR INSERT INTO MUDCOMPANY_WHOLESALERS (MUD_UNIQUENUM, WHOLE_UNIQUENUM, WHOLE_NAME, WHOLE_ORDER, DATE_START) VALUES (12, 12, 'ROCKY DRILLING FLUIDS', 1, '2024-01-01') MATCHING (MUD_UNIQUENUM, WHOLE_UNIQUENUM);
