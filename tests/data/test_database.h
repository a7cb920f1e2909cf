// SPDX-License-Identifier: MIT
#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace tarnwick::testing {

enum class Backend { SQLite, PostgreSQL };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// The socket folder of the PostgreSQL server that the ctest fixture started.
inline std::string PostgresServerFolder() {
    const char* record = std::getenv("TARNWICK_TEST_PG_RECORD");
    std::string folder;
    if (record) std::ifstream(record) >> folder;
    return folder;
}

// One fresh database for one test: an SQLite file in a temporary folder, or a new
// database on the test server, dropped at the end. Sql() reaches it directly, past
// the code under test, to set up what that code must cope with.
class TestDatabase {
public:
    static constexpr const char* kDatabase = "tarnwick_tests";  // made by postgres_server.sh

    explicit TestDatabase(Backend backend) : backend_(backend) {
        if (backend == Backend::SQLite) {
            target_ = folder_.File("plant.db");
            return;
        }
        server_ = PostgresServerFolder();
        if (server_.empty()) {
            ADD_FAILURE() << "No PostgreSQL test server: run the tests through ctest, whose fixture starts one "
                      "(it needs the Debian package postgresql; scripts/install-deps.sh installs it).";
            return;
        }
        static std::atomic<int> counter{0};
        // A schema of its own in the one test database: far quicker to make than a
        // database, and it shows that the tables are found through the search_path.
        name_ = "test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        Admin("DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
        target_ = "postgresql://postgres@/" + std::string(kDatabase) + "?host=" + server_ +
                  "&options=-csearch_path%3D" + name_ + "&application_name=" + name_;
    }
    ~TestDatabase() {
        if (!name_.empty()) Admin("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Backend Kind() const { return backend_; }
    bool Ready() const { return !target_.empty(); }
    const std::string& Target() const { return target_; }
    const std::string& Server() const { return server_; }
    const TempFolder& Folder() const { return folder_; }
    // The application_name of the code under test's sessions on the server.
    const std::string& SessionName() const { return name_; }

    // Runs statements; a failure fails the test.
    void Sql(const std::string& script) {
        std::string error;
        EXPECT_TRUE(Run(script, nullptr, error)) << script << ": " << error;
    }
    // The first column of the first row, as text ("" for none).
    std::string Scalar(const std::string& query) {
        std::string value, error;
        EXPECT_TRUE(Run(query, &value, error)) << query << ": " << error;
        return value;
    }
    // Ends every session of this test but the caller's own: the server going away
    // under the code under test, without stopping it for the tests running beside.
    void TerminateSessions() {
        Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + name_ +
              "' AND pid <> pg_backend_pid()");
    }

private:
    bool Run(const std::string& sql, std::string* value, std::string& error) {
        if (backend_ == Backend::SQLite) {
            sqlite3* db = nullptr;
            bool ok = sqlite3_open(target_.c_str(), &db) == SQLITE_OK;
            auto first = [](void* out, int, char** values, char**) {
                auto* text = static_cast<std::string*>(out);
                if (text && text->empty() && values[0]) *text = values[0];
                return 0;
            };
            char* message = nullptr;
            ok = ok && sqlite3_exec(db, sql.c_str(), first, value, &message) == SQLITE_OK;
            if (message) error = message;
            sqlite3_free(message);
            sqlite3_close(db);
            return ok;
        }
        PGconn* conn = PQconnectdb(("host=" + server_ + " user=postgres dbname=" + kDatabase +
                                    " options=-csearch_path=" + name_).c_str());
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) error = PQerrorMessage(conn);
        if (ok && value && status == PGRES_TUPLES_OK && PQntuples(result) > 0) *value = PQgetvalue(result, 0, 0);
        PQclear(result);
        PQfinish(conn);
        return ok;
    }
    void Admin(const std::string& sql) {
        PGconn* conn = PQconnectdb(("host=" + server_ + " user=postgres dbname=" + kDatabase).c_str());
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
    }

    Backend backend_;
    TempFolder folder_;
    std::string target_;
    std::string server_;
    std::string name_;
};

}  // namespace tarnwick::testing
