# The receiver records (core's database layer) and discovery.
kavora_pkg(sqlite3 sqlite3)
