-- The hvlic extension as a user meets it: the type, every function on a
-- license, on a refused text and on NULL, strict, the exact times, a text
-- field that is not valid in the database's encoding, and uses that need
-- IMMUTABLE STRICT PARALLEL SAFE functions.
CREATE EXTENSION hvlic;
\pset null '(null)'

-- Every function: immutable, strict, parallel safe.
SELECT p.oid::regprocedure AS function, p.provolatile, p.proisstrict, p.proparallel
FROM pg_proc p JOIN pg_depend d ON d.objid = p.oid AND d.deptype = 'e'
JOIN pg_extension e ON e.oid = d.refobjid AND e.extname = 'hvlic'
ORDER BY 1::text;
\d hvlic_license

\set example '352U6wScEnJc/EiJ+OlGteizjUIqmzgkaPx4vtAtLMAtSKOrSRSPig9qbtRk84mtHqXtlmxdW39UD9t4RaSRGwMBSFYtMjAyNi0wMDA0MTcAAAAAAAAAAAAAAAAAAAAAAABAAAAAMAAAAAC5VWkAAAAAgOw2awAAAABQS0ctRU5URVJQUklTRS03RjNBLTkxQzIAAAAAAAAAAAAAAAAAAAAAAAAA'
SELECT * FROM hvlic(:'example');
SELECT (hvlic(:'example', true)).sn, hvlic_error(:'example'), hvlic_error(:'example', true);
SELECT hvlic_json(:'example');
SELECT hvlic_form(:'example', 0), hvlic_form(:'example', 3) = '' AS other_form_empty;
SELECT hvlic_form(:'example', 1);
SELECT length(hvlic_record(:'example')), encode(substring(hvlic_record(:'example') from 65 for 16), 'hex');
SELECT hvlic_make(3, 1, 'HV-2026-000417', 64, 48, 1767225600, 1798761600, 'PKG-ENTERPRISE-7F3A-91C2',
                  substring(hvlic_record(:'example') for 64)) = :'example' AS made_back;

-- Times past bigint and past a double's exact range stay exact, also
-- through a cast to jsonb.
\set big 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAECU04tQklHAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAEAAAAAACAA//////////9LRVkAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'
SELECT start_time, end_time, start_time = 2::numeric ^ 53 + 1 AS start_exact,
       end_time = 2::numeric ^ 64 - 1 AS end_exact
FROM hvlic(:'big');
SELECT hvlic_json(:'big')::jsonb -> 'start_time' AS start_time, hvlic_json(:'big')::jsonb -> 'end_time' AS end_time;
SELECT hvlic_make(1, 2, 'SN-BIG', 0, 0, 9007199254740993, 18446744073709551615, 'KEY') = :'big' AS made_back;

-- An sn that is not UTF-8: NULL in the column, its bytes in the record and
-- in hexadecimal in the JSON line.
\set latin 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMESFYt//4tMQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAFAAAABgAAAAcAAAAAAAAACAAAAAAAAABLRVkAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'
SELECT * FROM hvlic(:'latin');
SELECT encode(substring(hvlic_record(:'latin') from 67 for 8), 'hex') AS sn_bytes;
SELECT hvlic_json(:'latin');
SELECT hvlic_form(:'latin', 0);

-- Refused texts: SQLSTATE 22P02, "invalid license text", the reason for one
-- text as the detail, the function and the value's first bytes as the
-- context; hvlic_error and hvlic_json never fail and give hvlic-batch's
-- reason.
SELECT hvlic('AA!A');
SELECT hvlic_record('');
SELECT hvlic(left(:'example', 120), true);
\set VERBOSITY sqlstate
SELECT hvlic('AAA');
\set VERBOSITY default
SELECT t, hvlic_error(t), hvlic_json(t), hvlic_form(t, 0)
FROM (VALUES (''), ('AAA'), ('AA!A'), ('AAA='), (:'example' || 'A'), (left(:'example', 120))) AS v(t);
SELECT hvlic_error(left(:'example', 120), true), hvlic_json(left(:'example', 120), true);
-- A blank or invisible character is named after the reason.
SELECT hvlic_error(:'example' || ' '), hvlic_error(E'\u00a0' || left(:'example', 219));
SELECT hvlic(E'\t' || left(:'example', 219));
-- A hint when the text decodes without that character.
SELECT hvlic_record(:'example' || E'\u200b', true);

-- The bytes of a line as bytea: a NUL and bytes that are not UTF-8 too.
SELECT hvlic_error('\x41410041'::bytea), hvlic_json('\xfffe'::bytea),
       hvlic_form(convert_to(:'example', 'UTF8'), 0) = hvlic_form(:'example', 0) AS same_form;
SELECT hvlic('\x00'::bytea);

-- hvlic_or_null: the license, or NULL for a refused text.
SELECT hvlic_or_null('AA!A') IS NULL AS refused, (hvlic_or_null(:'example')).sn,
       hvlic_or_null(left(:'example', 120), true) IS NULL AS strict_refused;

-- hvlic_make's field errors name the field and the function.
SELECT hvlic_make(256, 0, 'S', 0, 0, 0, 0, 'K');
SELECT hvlic_make(0, 0, 'S', 0, 0, 0, 0, 'K', '\x00');

-- A text of 1 MB is refused by its length.
SELECT hvlic_error(repeat('A', 1048576)), hvlic_json(repeat('A', 1048576));
SELECT hvlic(repeat('A', 1048576));

-- NULL in, NULL out.
SELECT hvlic(NULL) IS NULL AS license, hvlic(NULL, true) IS NULL AS strict_license,
       hvlic_error(NULL), hvlic_error(:'example', NULL), hvlic_json(NULL), hvlic_form(NULL, 0),
       hvlic_form(:'example', NULL), hvlic_record(NULL),
       hvlic_make(1, 1, NULL, 0, 0, 0, 0, 'K');

-- In a table: a generated column, an expression index, a query that skips
-- the bad rows.
CREATE TABLE customer (id integer PRIMARY KEY, license text,
                       problem text GENERATED ALWAYS AS (hvlic_error(license)) STORED);
INSERT INTO customer (id, license) VALUES (1, :'example'), (2, :'big'), (3, 'AA!A'), (4, NULL);
CREATE INDEX customer_end_time ON customer (((hvlic(license)).end_time))
    WHERE hvlic_error(license) IS NULL;
SELECT id, problem FROM customer ORDER BY id;
SELECT id, (hvlic(license)).package_key, (hvlic(license)).end_time
FROM customer WHERE hvlic_error(license) IS NULL ORDER BY id;
-- As a lateral function: one call a row, after the filter on the row.
SELECT c.id, l.sn, l.end_time FROM customer AS c, hvlic(c.license) AS l
WHERE hvlic_error(c.license) IS NULL ORDER BY c.id;
-- Without the predicate, the index refuses a bad license as hvlic() does.
CREATE INDEX customer_all_end_time ON customer (((hvlic(license)).end_time));
DELETE FROM customer WHERE id = 3;
CREATE INDEX customer_all_end_time ON customer (((hvlic(license)).end_time));
INSERT INTO customer (id, license) VALUES (5, 'AAA');
DROP TABLE customer;
