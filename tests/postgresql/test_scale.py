"""A table of 100,000 licenses, 100 of them cut: an expression index that the
planner uses, a parallel plan whose workers run the functions and give the
serial plan's result, and a cancelled query that stops."""

import json

import pytest

from pg_server import QueryError

ROWS = 100_000
CUT_EVERY = 1000
TABLE = f"""
CREATE TABLE inventory (id integer PRIMARY KEY, license text NOT NULL);
INSERT INTO inventory
SELECT i, hvlic_make(i % 256, 1, 'SN-' || i, i, -i, 1700000000 + i,
                     1800000000 + (i * 7919) % 100000, 'PKG-' || (i % 50))
FROM generate_series(1, {ROWS}) AS i;
UPDATE inventory SET license = left(license, 219) WHERE id % {CUT_EVERY} = 0;
ANALYZE inventory;
"""


@pytest.fixture(scope="module")
def inventory(server):
    server.psql(TABLE, "utf8")
    yield server
    server.psql("DROP TABLE inventory;", "utf8")


def end_time(i):
    return 1800000000 + (i * 7919) % 100000


def test_the_planner_uses_an_expression_index(inventory):
    inventory.psql(
        "CREATE INDEX inventory_end_time ON inventory (((hvlic(license)).end_time)) "
        "WHERE hvlic_error(license) IS NULL; ANALYZE inventory;",
        "utf8",
    )
    query = (
        "SELECT id FROM inventory WHERE (hvlic(license)).end_time BETWEEN 1800000100 "
        "AND 1800000120 AND hvlic_error(license) IS NULL ORDER BY id"
    )
    plan = inventory.value(f"EXPLAIN (COSTS OFF) {query}", "utf8")
    assert "inventory_end_time" in plan, plan
    expected = [
        i for i in range(1, ROWS + 1) if i % CUT_EVERY and 1800000100 <= end_time(i) <= 1800000120
    ]
    assert [int(r[0]) for r in inventory.rows(f"{query};", "utf8")] == expected
    # The same rows from a plan without the index.
    unindexed = inventory.rows(
        f"SET enable_indexscan = off; SET enable_bitmapscan = off; " f"{query};", "utf8"
    )
    assert [int(r[0]) for r in unindexed] == expected
    inventory.psql("DROP INDEX inventory_end_time;", "utf8")


AGGREGATES = """SELECT count(*), count(hvlic_error(license)), count(hvlic_error(license, true)),
       sum(length(hvlic_json(license)::text)), sum(length(hvlic_form(license, 1))),
       sum(CASE WHEN hvlic_error(license) IS NULL THEN (hvlic(license)).end_time END),
       sum(CASE WHEN hvlic_error(license) IS NULL THEN length(hvlic_record(license)) END),
       sum(hashtext(hvlic_json(license)::text)::numeric)
FROM inventory"""
PARALLEL = """SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0; SET max_parallel_workers_per_gather = 2;"""


def find_nodes(plan, kind):
    found = [plan] if plan.get("Node Type") == kind else []
    for child in plan.get("Plans", []):
        found += find_nodes(child, kind)
    return found


def test_a_parallel_plan_gives_the_serial_result(inventory):
    serial = inventory.rows(f"SET max_parallel_workers_per_gather = 0; {AGGREGATES};", "utf8")
    parallel = inventory.rows(f"{PARALLEL} {AGGREGATES};", "utf8")
    assert parallel == serial
    count, refused, refused_strict, *_ = serial[0]
    assert (int(count), int(refused), int(refused_strict)) == (
        ROWS,
        ROWS // CUT_EVERY,
        ROWS // CUT_EVERY,
    )
    assert int(serial[0][5]) == sum(end_time(i) for i in range(1, ROWS + 1) if i % CUT_EVERY)
    plan = json.loads(
        inventory.value(f"{PARALLEL} EXPLAIN (ANALYZE, VERBOSE, FORMAT JSON) {AGGREGATES};", "utf8")
    )[0]["Plan"]
    gathers = find_nodes(plan, "Gather")
    assert gathers, plan
    assert gathers[0]["Workers Planned"] == 2
    assert gathers[0]["Workers Launched"] == 2
    # The workers evaluate the functions: the partial aggregates below the
    # Gather hold them.
    partial = find_nodes(gathers[0], "Aggregate")
    assert partial and "hvlic_json" in json.dumps(partial[0]["Output"])


def test_a_cancelled_query_stops(inventory):
    start = inventory.value("SELECT pg_postmaster_start_time()", "utf8")
    with pytest.raises(QueryError) as cancelled:
        inventory.value(
            "SET statement_timeout = '200ms'; SELECT count(hvlic_json(a.license)) "
            "FROM inventory AS a, generate_series(1, 1000);",
            "utf8",
        )
    assert cancelled.value.sqlstate == "57014"
    assert inventory.value("SELECT pg_postmaster_start_time()", "utf8") == start


def readme_example():
    """The SQL lines of the README's PostgreSQL example."""
    from conftest import SOURCE

    readme = (SOURCE / "README.md").read_text()
    section = readme[readme.index("### From SQL (PostgreSQL)") :]
    block = section[section.index("```sql\n") + 7 :]
    return block[: block.index("```")].strip().splitlines()


def plan_of(server, query, settings=""):
    explained = server.value(f"{settings} EXPLAIN (ANALYZE, FORMAT JSON) {query}", "utf8")
    return json.loads(explained)[0]["Plan"]


def scans(plan):
    found = [plan] if "Scan" in plan.get("Node Type", "") else []
    for child in plan.get("Plans", []):
        found += scans(child)
    return found


def test_the_readme_example_gives_the_planner_the_truth(inventory):
    """The README's index: the planner's estimate of the rows in the
    README's query's range is within 10 times of the truth, so over a month
    that most licenses end in it runs on parallel workers where they pay
    (here, at 100,000 rows, with parallel plans made cheap, as they are
    against a million), and counts right; a narrow range uses the index.
    Statistics on hvlic_error likewise set the estimate of the licenses that
    decode, which without them is a guess of 0.5 %."""
    lines = readme_example()
    assert lines[0] == "CREATE EXTENSION hvlic;" and len(lines) == 6
    setup, query = lines[1:3], "\n".join(lines[3:])
    # The month of most licenses' end instead of this one.
    query = query.replace("now()", "'2027-01-10'::timestamptz")
    inventory.psql(
        "CREATE TABLE customer AS SELECT id, license FROM inventory;\n" + "\n".join(setup),
        "utf8",
    )
    try:
        plan = plan_of(inventory, query, PARALLEL)
        for scan in scans(plan):
            actual = scan["Actual Rows"] * scan["Actual Loops"]
            assert actual / 10 <= scan["Plan Rows"] <= actual * 10, scan
        assert find_nodes(plan, "Gather") or find_nodes(plan, "Gather Merge"), plan
        counts = {}
        for i in range(1, ROWS + 1):
            if i % CUT_EVERY and 1798761600 <= end_time(i) < 1801440000:
                counts[f"PKG-{i % 50}"] = counts.get(f"PKG-{i % 50}", 0) + 1
        got = {key: int(count) for key, count in inventory.rows(query, "utf8")}
        assert got == counts and counts
        narrow = query.replace("'1 month'", "'1 hour'")
        indexed = inventory.value("EXPLAIN (COSTS OFF) " + narrow, "utf8")
        assert "customer_end_time_idx" in indexed, indexed

        decoding = "SELECT id FROM customer WHERE hvlic_error(license) IS NULL"
        truth = ROWS - ROWS // CUT_EVERY
        guess = scans(plan_of(inventory, decoding))[0]
        assert guess["Plan Rows"] < truth / 10, "the statistics would make no difference"
        inventory.psql(
            "CREATE STATISTICS customer_error ON (hvlic_error(license)) FROM customer;"
            "ANALYZE customer;",
            "utf8",
        )
        (scan,) = scans(plan_of(inventory, decoding))
        assert scan["Actual Rows"] == truth
        assert truth / 10 <= scan["Plan Rows"] <= truth * 10, scan
    finally:
        inventory.psql("DROP TABLE customer;", "utf8")
