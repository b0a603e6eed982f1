#include "DbError.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool oneOf(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

DbError::Category DbError::mysqlCategory(int code)
{
    // Client library: cannot connect, server gone, lost during a query, a read or write
    // on the socket failed (what the ODBC driver reports for a reset link); server:
    // shutting down, the session killed, dropped for inactivity.
    if (oneOf(code, {2002, 2003, 2006, 2013, 2055, 5013, 5014, 1053, 1927, 4031}))
        return Category::ConexionPerdida;
    if (oneOf(code, {1317, 1969, 3024}))
        return Category::Cancelada;
    if (oneOf(code, {1064, 1149}))
        return Category::Sintaxis;
    if (oneOf(code, {1044, 1045, 1142, 1143, 1227, 1370, 1410, 1698}))
        return Category::Permiso;
    return Category::Otro;
}

DbError::Step DbError::mysqlRequestStep(int code)
{
    return oneOf(code, {2013, 5013}) ? Step::Esperar : Step::Enviar;
}

DbError::Category DbError::odbcCategory(const QString &sqlState, int nativeCode)
{
    if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("HYT01"))
        return Category::ConexionPerdida;
    if (sqlState == QLatin1String("HY008"))
        return Category::Cancelada;
    // Drivers of the MySQL family pass the server's own code on.
    if (const Category own = mysqlCategory(nativeCode); nativeCode >= 1000 && own != Category::Otro)
        return own;
    if (sqlState == QLatin1String("28000") || sqlState == QLatin1String("42501"))
        return Category::Permiso;
    if (sqlState == QLatin1String("42000") || sqlState == QLatin1String("37000"))
        return Category::Sintaxis;
    return Category::Otro;
}

DbError::Category DbError::oracleCategory(int code)
{
    if (oneOf(code, {28, 1012, 1092, 2396, 3113, 3114, 3135, 12170, 12537, 12541, 12543, 12547, 12571}))
        return Category::ConexionPerdida;
    if (code == 1013)
        return Category::Cancelada;
    if (oneOf(code, {900, 905, 906, 907, 908, 909, 917, 920, 921, 923, 924, 927, 928, 933, 936, 969, 971}))
        return Category::Sintaxis;
    if (oneOf(code, {1017, 1031, 1045, 28000}))
        return Category::Permiso;
    return Category::Otro;
}
