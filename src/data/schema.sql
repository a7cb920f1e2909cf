-- SPDX-License-Identifier: MIT
-- The plant database's tables, the same on SQLite and PostgreSQL. docs/database.md
-- gives the meaning of every table and column. IDs are compared ignoring the case of
-- A-Z, as a plan compares them; dates are days (ISO text YYYY-MM-DD in SQLite).

CREATE TABLE materials (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    price DOUBLE PRECISION NOT NULL DEFAULT 0
);

CREATE TABLE productions (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    price DOUBLE PRECISION NOT NULL DEFAULT 0,
    cost DOUBLE PRECISION NOT NULL DEFAULT 0
);

CREATE TABLE ingredients (
    production_id TEXT NOT NULL REFERENCES productions (id),
    material_id TEXT NOT NULL REFERENCES materials (id),
    amount_per_unit DOUBLE PRECISION NOT NULL,
    PRIMARY KEY (production_id, material_id)
);

CREATE TABLE material_stock (
    material_id TEXT NOT NULL REFERENCES materials (id),
    period_start DATE NOT NULL,
    available DOUBLE PRECISION NOT NULL,
    PRIMARY KEY (material_id, period_start)
);
CREATE INDEX material_stock_period ON material_stock (period_start);

CREATE TABLE production_limits (
    production_id TEXT NOT NULL REFERENCES productions (id),
    period_start DATE NOT NULL,
    minimum INTEGER NOT NULL DEFAULT 0,
    maximum INTEGER NOT NULL,
    PRIMARY KEY (production_id, period_start)
);
CREATE INDEX production_limits_period ON production_limits (period_start);

CREATE TABLE production_history (
    production_id TEXT NOT NULL REFERENCES productions (id),
    period_start DATE NOT NULL,
    made DOUBLE PRECISION NOT NULL,
    price DOUBLE PRECISION NOT NULL,
    cost DOUBLE PRECISION NOT NULL,
    PRIMARY KEY (production_id, period_start)
);

CREATE TABLE planned_production (
    plan_name TEXT NOT NULL,
    period_start DATE NOT NULL,
    production_id TEXT NOT NULL,
    number_to_make BIGINT NOT NULL,
    total_profit DOUBLE PRECISION NOT NULL,
    published_at TIMESTAMP WITH TIME ZONE NOT NULL,
    PRIMARY KEY (plan_name, period_start, production_id)
);
