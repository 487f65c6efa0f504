#!/usr/bin/env bash
# Writes 990_grants.sql: the privileges of every procedure and trigger (what it names)
# and of the roles of 980_roles.sql, from a database made of the other schema files.
# Run it after adding or changing a table, view, procedure or trigger; the schema test
# fails while the file is out of date.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$work/lock}
mkdir -p "$FIREBIRD_LOCK"
db=$work/grants.fdb
# The database as thinserver builds it: the first tables, the steps, then the code.
thinserver=${THINSERVER:-$PWD/../../build/server/thinserver}
[ -x "$thinserver" ] || { echo "build thinserver first (or set THINSERVER)"; exit 1; }
"$thinserver" --database "$db" --create-only >/dev/null 2>"$work/create.log" || { cat "$work/create.log"; exit 1; }

# Tables only administrators write; the server's session tables are granted in 980_roles.sql.
admin_tables="'USERS', 'USER_MANAGER_LINKS', 'USERS_IP', 'MUDCOMPANY_USERS', 'MUDCOMPANY_USERS_READONLY',
  'WAREHOUSE_USERS', 'QVN_COMPANIES', 'SESSION_VARS', 'TICKETLOCKS'"
# Tables a mud company user writes besides the session's: his truck and van tickets, the
# inventory e-mail notices he chooses for himself, the carriers and e-mail addresses
# whose pickers let every user insert, edit and delete, and his connection's work list of
# tickets to lock as processed.
mudco_tables="'TICKETS', 'TICKETSERVICES', 'SERVICES', 'INVENTORY_NOTICES_USERS', 'CARRIER', 'MUDENGINEERS',
  'PROCESS_LOCKED_TICKETS'"
# Procedures only administrators call: the users register's.
admin_procedures="'MANAGER_ADD', 'MANAGER_DEL', 'USERS_INHERIT', 'REMOVE_INVENTORY_NOTICES_USER', 'USERS_PASSWORD_USED'"
# Tables no role writes: the passwords, the server's record of who is logged in on which
# connection (written through the server's own attachment), the posting mark and the list
# of databases, whose files the server opens (no window maintains it: the superuser's), and
# the stock rows' day and month sums, the lines' copies, the sites' month sums, the
# tickets' weights and heads, which only the ticket triggers keep.
server_tables="'USER_PASSWORDS', 'CONNECTION_USERS', 'POSTING_IN_PROGRESS', 'DATABASES', 'SCHEMA_VERSION',
  'SCHEMA_CODE', 'SCHEMA_LOCK', 'STOCK_MOVE_DAYS',
  'STOCK_MOVE_MONTHS', 'STOCK_MOVE_LINES',
  'SITE_MOVE_MONTHS', 'TICKET_WEIGHTS', 'TICKET_HEADS'"
# Tables no role reads: the passwords.
secret_tables="'USER_PASSWORDS', 'SCHEMA_VERSION', 'SCHEMA_CODE', 'SCHEMA_LOCK'"
# Procedures no role runs: the stock movers and day sums (only through the triggers of a
# ticket its writer may change, or the owner's rebuild), the rights checks the triggers run, and the bench generator, which
# runs as the owner.
internal_procedures="'W_MOVE_LINE', 'W_MOVE_STOCK', 'QVN_CHECK_STOCK_WRITE', 'QVN_CHECK_TICKET_LINE', 'QVN_CHECK_BLANK_TICKET', 'QVN_CHECK_PRODUCT_EDIT',
  'QVN_CHECK_USER_WRITE', 'QVN_CALLER', 'W_VOLUME_FILL', 'W_MOVE_DAY_ADD', 'W_STOCK_MOVE_DAYS_REBUILD',
  'W_SITE_MOVE_ADD'"

{
  echo "-- Made by make_grants.sh from the other schema files; do not edit."
  echo "-- Procedures and triggers run with the privileges granted to them (and the caller's):"
  echo "-- each gets what it names, so a user needs only EXECUTE on the procedures his windows"
  echo "-- call.  Texts a routine runs through EXECUTE STATEMENT run with the caller's privileges."
  echo "-- Every kind reads every table and view but the passwords; administrators write every"
  echo "-- table but the server's own, the staff and customer kinds all but the user administration"
  echo "-- tables; a mud company user writes his truck and van tickets and what every session"
  echo "-- writes (980_roles.sql).  Triggers check rows and columns beyond what grants can say."
  isql-fb -q -user SYSDBA "$db" <<SQL | sed -n 's/^\(GRANT .*[^ ]\) *; *$/\1;/p'
SET HEADING OFF;
SET LIST OFF;
SELECT DISTINCT 'GRANT ' ||
  DECODE(D.RDB\$DEPENDED_ON_TYPE, 5, 'EXECUTE ON PROCEDURE ', 15, 'EXECUTE ON FUNCTION ', 7, 'USAGE ON EXCEPTION ',
         14, 'USAGE ON SEQUENCE ', 'SELECT, INSERT, UPDATE, DELETE, REFERENCES ON ') || TRIM(D.RDB\$DEPENDED_ON_NAME) ||
  IIF(D.RDB\$DEPENDENT_TYPE = 5, ' TO PROCEDURE ', IIF(D.RDB\$DEPENDENT_TYPE = 15, ' TO FUNCTION ', ' TO TRIGGER ')) ||
  TRIM(D.RDB\$DEPENDENT_NAME) || ';'
FROM RDB\$DEPENDENCIES D
WHERE D.RDB\$DEPENDENT_TYPE IN (2, 5, 15) AND D.RDB\$DEPENDED_ON_TYPE IN (0, 1, 5, 7, 14, 15)
  AND (D.RDB\$DEPENDENT_TYPE IN (5, 15) OR EXISTS (SELECT 1 FROM RDB\$TRIGGERS T
       WHERE T.RDB\$TRIGGER_NAME = D.RDB\$DEPENDENT_NAME AND COALESCE(T.RDB\$SYSTEM_FLAG, 0) = 0))
  AND D.RDB\$DEPENDED_ON_NAME NOT STARTING WITH 'RDB\$' AND D.RDB\$DEPENDED_ON_NAME NOT STARTING WITH 'MON\$'
  AND D.RDB\$DEPENDED_ON_NAME NOT STARTING WITH 'SEC\$'
ORDER BY 1;
SELECT 'GRANT SELECT ON ' || TRIM(R.RDB\$RELATION_NAME) || ' TO ROLE QVN_ADMIN, QVN_STAFF, QVN_CUSTOMER, QVN_MUDCO;'
FROM RDB\$RELATIONS R WHERE COALESCE(R.RDB\$SYSTEM_FLAG, 0) = 0 AND TRIM(R.RDB\$RELATION_NAME) NOT IN ($secret_tables)
ORDER BY R.RDB\$RELATION_NAME;
SELECT 'GRANT INSERT, UPDATE, DELETE ON ' || TRIM(R.RDB\$RELATION_NAME) || ' TO ROLE QVN_ADMIN' ||
  IIF(TRIM(R.RDB\$RELATION_NAME) IN ($admin_tables), '', ', QVN_STAFF, QVN_CUSTOMER') ||
  IIF(TRIM(R.RDB\$RELATION_NAME) IN ($mudco_tables), ', QVN_MUDCO', '') || ';'
FROM RDB\$RELATIONS R WHERE COALESCE(R.RDB\$SYSTEM_FLAG, 0) = 0 AND R.RDB\$VIEW_BLR IS NULL
  AND TRIM(R.RDB\$RELATION_NAME) NOT IN ($server_tables)
ORDER BY R.RDB\$RELATION_NAME;
SELECT 'GRANT EXECUTE ON PROCEDURE ' || TRIM(P.RDB\$PROCEDURE_NAME) || ' TO ROLE QVN_ADMIN' ||
  IIF(TRIM(P.RDB\$PROCEDURE_NAME) IN ($admin_procedures), '', ', QVN_STAFF, QVN_CUSTOMER, QVN_MUDCO') || ';'
FROM RDB\$PROCEDURES P WHERE COALESCE(P.RDB\$SYSTEM_FLAG, 0) = 0 AND P.RDB\$PACKAGE_NAME IS NULL
  AND TRIM(P.RDB\$PROCEDURE_NAME) NOT IN ($internal_procedures)
ORDER BY P.RDB\$PROCEDURE_NAME;
SQL
} > 990_grants.sql.new
mv 990_grants.sql.new 990_grants.sql
echo "$(grep -c '^GRANT' 990_grants.sql) grants written to 990_grants.sql"
