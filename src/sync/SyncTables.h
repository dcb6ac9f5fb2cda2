#pragma once
#include <array>
#include <string_view>

namespace maktab::sync {

// A synchronised table and its key column.
struct SyncTable {
    std::string_view name;
    std::string_view key;
};

// Every pass walks the tables in this order (parents before children).
inline constexpr std::array<SyncTable, 12> kSyncTables{{
    {"court", "Co_id"},      {"alert", "id"},          {"formular", "fo_id"},
    {"client", "Cl_Id"},     {"affaire", "af_Id"},     {"charge", "Fac_id"},
    {"annexe", "an_id"},     {"report", "an_id"},      {"retard", "Re_id"},
    {"judicial_actions", "id"}, {"deadlines", "id"},   {"paiement", "Pai_id"},
}};

// Documents travel apart from their rows, column by column.
struct BlobColumn {
    std::string_view table;
    std::string_view column;
};
inline constexpr std::array<BlobColumn, 3> kBlobColumns{{
    {"formular", "fo_file"}, {"annexe", "Bfile"}, {"report", "Bfile"},
}};

inline bool isSyncTable(std::string_view table)
{
    for (const SyncTable &t : kSyncTables)
        if (t.name == table)
            return true;
    return false;
}

// The key column of `table`; "id" for any other name.
inline std::string_view keyOf(std::string_view table)
{
    for (const SyncTable &t : kSyncTables)
        if (t.name == table)
            return t.key;
    return "id";
}

inline bool isBlobColumn(std::string_view table, std::string_view column)
{
    for (const BlobColumn &b : kBlobColumns)
        if (b.table == table && b.column == column)
            return true;
    return false;
}

} // namespace maktab::sync
