-- The tank farm blends its own muds: its recipes are used on the production desk.
UPDATE WAREHOUSES SET MANUFACTURE_PLANT = 'T' WHERE HOUSE_UNIQUENUM = 2;
