-- A rental unit is in the warehouse while RENTAL_STATUS is empty and out on rental
-- otherwise; the lists of units ask for '' and <> ''.  A unit stored with no status
-- (a client sends an empty text as NULL) would be in none of them, so it gets ''.

SET TERM ^ ;

CREATE OR ALTER TRIGGER RENTALUNITS_BIU_STATUS FOR RENTALUNITS
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (NEW.RENTAL_STATUS IS NULL) THEN
    NEW.RENTAL_STATUS = '';
END^

SET TERM ; ^
