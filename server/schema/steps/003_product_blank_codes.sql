-- Products stored before the server kept these columns filled: a NULL code or bought-as
-- name hid them from the products register's list.
UPDATE INVENTORY SET PROD_CODE = '' WHERE PROD_CODE IS NULL;
UPDATE INVENTORY SET PROD_NAME_PURCHASED = PROD_NAME WHERE COALESCE(PROD_NAME_PURCHASED, '') = '';
