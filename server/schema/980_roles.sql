-- What each kind of user may do in the database (server/README.md, "Kinds of users").
-- The grants themselves are in 990_grants.sql, made by make_grants.sh from the objects
-- of the other files.
--
-- thinserver attaches a logged-in user's connection as the database user of his kind
-- (QVN_STAFF_USER) with its role (QVN_STAFF); the superuser's connection is the owner's.  The
-- embedded engine takes the user name without a password but checks every privilege.

CREATE ROLE QVN_ADMIN;
CREATE ROLE QVN_STAFF;
CREATE ROLE QVN_CUSTOMER;
CREATE ROLE QVN_MUDCO;
GRANT QVN_ADMIN TO USER QVN_ADMIN_USER;
GRANT QVN_STAFF TO USER QVN_STAFF_USER;
GRANT QVN_CUSTOMER TO USER QVN_CUSTOMER_USER;
GRANT QVN_MUDCO TO USER QVN_MUDCO_USER;

-- Who may log in as whom is the users register's business; only the superuser may make,
-- unmake or remove a superuser (the server's administrator checks trust IS_ADMIN).
SET TERM ^ ;
CREATE EXCEPTION QVN_RIGHTS 'only the superuser may change that'^

CREATE OR ALTER TRIGGER USERS_SUPERUSER_GUARD FOR USERS
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (CURRENT_USER IN ('QVN_ADMIN_USER', 'QVN_STAFF_USER', 'QVN_CUSTOMER_USER', 'QVN_MUDCO_USER')) THEN
  BEGIN
    IF ((INSERTING AND NEW.IS_ADMIN = 'T')
        OR (UPDATING AND (NEW.IS_ADMIN = 'T' OR OLD.IS_ADMIN = 'T') AND NEW.IS_ADMIN IS DISTINCT FROM OLD.IS_ADMIN)) THEN
      EXCEPTION QVN_RIGHTS 'only the superuser may grant or take the superuser right (IS_ADMIN)';
    IF (DELETING AND OLD.IS_ADMIN = 'T') THEN
      EXCEPTION QVN_RIGHTS 'only the superuser may remove a superuser';
    IF (UPDATING AND OLD.IS_ADMIN = 'T' AND (NEW.USER_NAME IS DISTINCT FROM OLD.USER_NAME
        OR NEW.USER_PASSWORD IS DISTINCT FROM OLD.USER_PASSWORD OR NEW.USER_STATUS IS DISTINCT FROM OLD.USER_STATUS)) THEN
      EXCEPTION QVN_RIGHTS 'only the superuser may change a superuser''s name, password or status';
  END
END^

SET TERM ; ^

-- What every user's session writes: the login time, the session's context row and the
-- ticket in-use locks.
GRANT UPDATE (LASTDATETIMEON) ON USERS TO ROLE QVN_STAFF, QVN_CUSTOMER, QVN_MUDCO;
GRANT INSERT, UPDATE, DELETE ON SESSION_VARS TO ROLE QVN_STAFF, QVN_CUSTOMER, QVN_MUDCO;
GRANT INSERT, UPDATE, DELETE ON TICKETLOCKS TO ROLE QVN_STAFF, QVN_CUSTOMER, QVN_MUDCO;

-- The ticket delete trigger keeps the deleted ticket through dynamic statements, which
-- run with the caller's rights: a mud company user deletes his truck and van tickets.
GRANT INSERT ON TICKETS_DELETED TO ROLE QVN_MUDCO;
GRANT INSERT ON TICKETITEMS_DELETED TO ROLE QVN_MUDCO;
GRANT UPDATE ON TICKETSAUDIT TO ROLE QVN_MUDCO;
