-- Inventory e-mail notices a user may ask for, per mud company at a warehouse.  The server
-- sends them; the warehouse menu's Mud Co's tab lets each user choose.
INSERT INTO INVENTORY_NOTICE_TYPES (NOTICE_TYPE, NOTICE) VALUES (0, 'Product below its minimum quantity');
INSERT INTO INVENTORY_NOTICE_TYPES (NOTICE_TYPE, NOTICE) VALUES (1, 'Product received at the warehouse');
INSERT INTO INVENTORY_NOTICE_TYPES (NOTICE_TYPE, NOTICE) VALUES (2, 'Weekly stock summary');
COMMIT;

-- A credit of the delivery's customer waits in the print queue beside the delivery: two
-- families to print from the menu's "Tickets to Print".
UPDATE TICKETS SET PRINTED = 'F' WHERE TICKET_UNIQUENUM = 1006;
COMMIT;
