-- hvlic--1.0--1.1.sql: ALTER EXTENSION hvlic UPDATE TO '1.1'.
--
-- hvlic_or_null: the license as hvlic() gives it, or NULL for a refused
-- text, as SQLite's hvlic table gives NULL fields: an index or statistics
-- over its fields need no predicate, and ANALYZE reads every row.
--
-- Every function that reads a license text also takes it as bytea: the
-- bytes of a line as a file holds them, a NUL or bytes that are not valid
-- in the database's encoding included, read exactly as hvlic-batch reads
-- them. A quoted literal still goes to the text form.

\echo Use "ALTER EXTENSION hvlic UPDATE TO '1.1'" to load this file. \quit

CREATE FUNCTION hvlic_or_null(license text) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_or_null_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_or_null(license text, strict boolean) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_or_null_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_or_null(license bytea) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_or_null_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_or_null(license bytea, strict boolean) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_or_null_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION hvlic(license bytea) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic(license bytea, strict boolean) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_error(license bytea) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_error_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_error(license bytea, strict boolean) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_error_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_json(license bytea) RETURNS json
    AS 'MODULE_PATHNAME', 'hvlic_json_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_json(license bytea, strict boolean) RETURNS json
    AS 'MODULE_PATHNAME', 'hvlic_json_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_form(license bytea, form integer) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_form_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_record(license bytea) RETURNS bytea
    AS 'MODULE_PATHNAME', 'hvlic_record_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_record(license bytea, strict boolean) RETURNS bytea
    AS 'MODULE_PATHNAME', 'hvlic_record_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
