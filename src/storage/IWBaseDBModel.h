#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kit/base/Model.h"
#include "storage/ModelReflection.h"

// Base of the row models. A row model is a mapper model named "IWDB" + a CamelCase name whose
// fields are the columns of its table; the field flags mark the primary key (PrimaryKey), the
// column the table numbers itself (AutoIncrement) and optional columns (OptionalColumn; every
// other column is Required). Declared as
//
//   struct IWDBCmntUseful : kit::Model<IWDBCmntUseful, IWBaseDBModel> { ... };
struct IWBaseDBModel {
    // The table of a row model type: its name without "IWDB", first letter lowered, then
    // camelCaseToUnderscoreCase ("IWDBUcAccessToken" -> "uc_access_token").
    template <class T>
    static const std::string& getTableName() {
        static const std::string name = tableNameForClassName(className<T>());
        return name;
    }
    static std::string tableNameForClassName(std::string_view name);

    // "ucUser" -> "uc_user"; every run of digits also gains a "_" in front ("track24Point" ->
    // "track_24_point").
    static std::string camelCaseToUnderscoreCase(std::string_view text);

    // The first column the type declares itself that carries the marker; nullopt when none does.
    template <class T>
    static std::optional<std::string> getPrimaryKeyName() {
        return firstOwnWith<T>(kit::PrimaryKey);
    }
    template <class T>
    static std::optional<std::string> getAutoIncrement() {
        return firstOwnWith<T>(kit::AutoIncrement);
    }

private:
    template <class T>
    static std::optional<std::string> firstOwnWith(kit::FieldFlags flag) {
        for (const auto& f : T::fields().own()) {
            if (!f.isIgnored() && (f.flags() & flag)) return f.name();
        }
        return std::nullopt;
    }
};

template <class T>
concept IWDBRowModel = std::is_base_of_v<IWBaseDBModel, T> && kit::ModelType<T>;
