-- hvlic--1.0.sql: the hvlic extension's type and functions.
--
-- Every function is a pure function of its arguments (IMMUTABLE), returns
-- NULL for a NULL argument (STRICT) and keeps no state (PARALLEL SAFE), so
-- each may be used in indexes, generated columns and parallel plans.

\echo Use "CREATE EXTENSION hvlic" to load this file. \quit

-- The eight fields of a license record, in the record's order. The times
-- are numeric: they are unsigned 64-bit numbers, which bigint would wrap.
-- sn and package_key are NULL when their bytes are not valid in the
-- database's encoding (hvlic_record gives them exactly).
CREATE TYPE hvlic_license AS (
    category smallint,
    type smallint,
    sn text,
    resource_unit integer,
    available_unit integer,
    start_time numeric,
    end_time numeric,
    package_key text
);

-- The license a text carries; a refused text raises an error (SQLSTATE
-- 22P02) whose message is hvlic-batch's reason. With strict, a text that
-- decodes but is shorter than 220 characters is refused too.
CREATE FUNCTION hvlic(license text) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic(license text, strict boolean) RETURNS hvlic_license
    AS 'MODULE_PATHNAME', 'hvlic_license_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- NULL for a text that decodes, hvlic-batch's reason otherwise.
CREATE FUNCTION hvlic_error(license text) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_error_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_error(license text, strict boolean) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_error_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- hvlic-batch's JSON line for the text, error object included, byte for
-- byte (json, not jsonb, keeps the bytes).
CREATE FUNCTION hvlic_json(license text) RETURNS json
    AS 'MODULE_PATHNAME', 'hvlic_json_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_json(license text, strict boolean) RETURNS json
    AS 'MODULE_PATHNAME', 'hvlic_json_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- What hvlic prints for the text in a form (0 plain, 1 XML, 2 JSON); ''
-- for another form number; NULL for a refused text.
CREATE FUNCTION hvlic_form(license text, form integer) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_form_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The record's 165 bytes; a refused text raises an error as hvlic() does.
CREATE FUNCTION hvlic_record(license text) RETURNS bytea
    AS 'MODULE_PATHNAME', 'hvlic_record_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_record(license text, strict boolean) RETURNS bytea
    AS 'MODULE_PATHNAME', 'hvlic_record_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The 220-character license text of eight field values and a 64-byte
-- opaque block (64 zero bytes without one); a value out of its field's
-- range raises an error that names the field.
CREATE FUNCTION hvlic_make(category integer, type integer, sn text, resource_unit integer,
                           available_unit integer, start_time numeric, end_time numeric,
                           package_key text) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_make_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION hvlic_make(category integer, type integer, sn text, resource_unit integer,
                           available_unit integer, start_time numeric, end_time numeric,
                           package_key text, opaque_block bytea) RETURNS text
    AS 'MODULE_PATHNAME', 'hvlic_make_of'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
