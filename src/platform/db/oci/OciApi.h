/*
 * Declares by hand the part of the Oracle Call Interface that the session code calls, so the
 * program builds without Oracle's headers and without linking to its library. The function pointer
 * types describe the signatures, and Functions holds one pointer for each entry point, which
 * OciLibrary::functions() fills from the loaded library by name. The pointers are cast from
 * untyped symbols, so the compiler cannot catch a wrong signature or constant here; it would only
 * show as a failure or corrupted memory at run time.
 */
#pragma once

// The few Oracle Call Interface types, constants and entry points the program uses,
// declared from the public OCI reference. The library itself is loaded at run time.

#include <cstddef>
#include <cstdint>

namespace oci {

using ub1 = std::uint8_t;
using ub2 = std::uint16_t;
using ub4 = std::uint32_t;
using sb2 = std::int16_t;
using sb4 = std::int32_t;
using sword = int;
using OraText = unsigned char;

// Incomplete on purpose: the client library owns what is behind these pointers, and this program
// only passes them back. Separate types still let the compiler reject a service context given
// where an error handle belongs, except where a call takes void pointers.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIStmt;
struct OCIDefine;
struct OCIBind;
struct OCIParam;
struct OCISnapshot;

// Return codes.
constexpr sword OCI_SUCCESS = 0;
// Counts as success in OciSession::check(), just as OCI_SUCCESS does.
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
// Can arrive together with the last rows of a fetch, so the rows have to be stored before the loop
// ends on it.
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
// No error record is read for this status; OciSession::errorOf() answers it with a fixed text.
constexpr sword OCI_INVALID_HANDLE = -2;
// What the LONG callback returns to have the client go on with the buffer it was just given.
constexpr sword OCI_CONTINUE = -24200;

// Modes and handle types.
constexpr ub4 OCI_DEFAULT = 0x00000000;
// Given when the environment is created, because a Break may come from one thread while another is
// inside a call on the same session.
constexpr ub4 OCI_THREADED = 0x00000001;
// Execute mode outside a transaction; within one OCI_DEFAULT is used, so the work waits for
// commit().
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x00000020;
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
// A column description is a descriptor and not a handle: it goes back through DescriptorFree, not
// HandleFree.
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub2 OCI_FETCH_NEXT = 0x02;
// Defines a column with no buffer; DefineDynamic then names the callback that supplies one for
// each piece.
constexpr ub4 OCI_DYNAMIC_FETCH = 0x00000002;

// Pieces of a value fetched piecewise.
constexpr ub1 OCI_ONE_PIECE = 0;
// The callback starts a value afresh on this piece or OCI_ONE_PIECE, and appends on the others.
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr ub1 OCI_LAST_PIECE = 3;

// Attributes.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
// Read after a statement that is not a SELECT, as its affected rows; for a SELECT,
// OCI_ATTR_ROWS_FETCHED gives the rows of the last fetch alone.
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub2 OCI_STMT_SELECT = 1;

// External data types.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
constexpr ub2 SQLT_LVC = 94;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_TIMESTAMP = 187;

// Character set id of AL32UTF8.
constexpr ub2 AL32UTF8 = 873;

using OCIEnvNlsCreate_t = sword (*)(OCIEnv **envp, ub4 mode, void *ctxp, void *(*malocfp)(void *, size_t),
                                    void *(*ralocfp)(void *, void *, size_t), void (*mfreefp)(void *, void *),
                                    size_t xtramem_sz, void **usrmempp, ub2 charset, ub2 ncharset);
using OCIHandleAlloc_t = sword (*)(const void *parenth, void **hndlpp, ub4 type, size_t xtramem_sz, void **usrmempp);
using OCIHandleFree_t = sword (*)(void *hndlp, ub4 type);
using OCIDescriptorFree_t = sword (*)(void *descp, ub4 type);
using OCILogon2_t = sword (*)(OCIEnv *envhp, OCIError *errhp, OCISvcCtx **svchp, const OraText *username,
                              ub4 uname_len, const OraText *password, ub4 passwd_len, const OraText *dbname,
                              ub4 dbname_len, ub4 mode);
using OCILogoff_t = sword (*)(OCISvcCtx *svchp, OCIError *errhp);
using OCIStmtPrepare2_t = sword (*)(OCISvcCtx *svchp, OCIStmt **stmthp, OCIError *errhp, const OraText *stmttext,
                                    ub4 stmt_len, const OraText *key, ub4 keylen, ub4 language, ub4 mode);
using OCIStmtRelease_t = sword (*)(OCIStmt *stmthp, OCIError *errhp, const OraText *key, ub4 keylen, ub4 mode);
using OCIStmtExecute_t = sword (*)(OCISvcCtx *svchp, OCIStmt *stmthp, OCIError *errhp, ub4 iters, ub4 rowoff,
                                   const OCISnapshot *snap_in, OCISnapshot *snap_out, ub4 mode);
using OCIStmtFetch2_t = sword (*)(OCIStmt *stmthp, OCIError *errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset,
                                  ub4 mode);
using OCIAttrGet_t = sword (*)(const void *trgthndlp, ub4 trghndltyp, void *attributep, ub4 *sizep, ub4 attrtype,
                               OCIError *errhp);
using OCIParamGet_t = sword (*)(const void *hndlp, ub4 htype, OCIError *errhp, void **parmdpp, ub4 pos);
using OCIDefineByPos_t = sword (*)(OCIStmt *stmtp, OCIDefine **defnpp, OCIError *errhp, ub4 position, void *valuep,
                                   sb4 value_sz, ub2 dty, void *indp, ub2 *rlenp, ub2 *rcodep, ub4 mode);
using OCICallbackDefine = sword (*)(void *octxp, OCIDefine *defnp, ub4 iter, void **bufpp, ub4 **alenpp,
                                    ub1 *piecep, void **indpp, ub2 **rcodep);
using OCIDefineDynamic_t = sword (*)(OCIDefine *defnp, OCIError *errhp, void *octxp, OCICallbackDefine ocbfp);
using OCIBindByPos_t = sword (*)(OCIStmt *stmtp, OCIBind **bindpp, OCIError *errhp, ub4 position, void *valuep,
                                 sb4 value_sz, ub2 dty, void *indp, ub2 *alenp, ub2 *rcodep, ub4 maxarr_len,
                                 ub4 *curelep, ub4 mode);
using OCITransCommit_t = sword (*)(OCISvcCtx *svchp, OCIError *errhp, ub4 flags);
using OCITransRollback_t = sword (*)(OCISvcCtx *svchp, OCIError *errhp, ub4 flags);
using OCIBreak_t = sword (*)(void *hndlp, OCIError *errhp);
using OCIReset_t = sword (*)(void *hndlp, OCIError *errhp);
using OCIErrorGet_t = sword (*)(void *hndlp, ub4 recordno, OraText *sqlstate, sb4 *errcodep, OraText *bufp,
                                ub4 bufsiz, ub4 type);

// The entry points, resolved from the loaded client library.
struct Functions
{
    // The field names drop the OCI prefix that the library's symbols carry: EnvNlsCreate is
    // resolved from "OCIEnvNlsCreate". A new field needs its own resolve() line in
    // OciLibrary::functions(), or it stays null.
    OCIEnvNlsCreate_t EnvNlsCreate;
    OCIHandleAlloc_t HandleAlloc;
    OCIHandleFree_t HandleFree;
    OCIDescriptorFree_t DescriptorFree;
    OCILogon2_t Logon2;
    OCILogoff_t Logoff;
    OCIStmtPrepare2_t StmtPrepare2;
    OCIStmtRelease_t StmtRelease;
    OCIStmtExecute_t StmtExecute;
    OCIStmtFetch2_t StmtFetch2;
    OCIAttrGet_t AttrGet;
    OCIParamGet_t ParamGet;
    OCIDefineByPos_t DefineByPos;
    OCIDefineDynamic_t DefineDynamic;
    OCIBindByPos_t BindByPos;
    OCITransCommit_t TransCommit;
    OCITransRollback_t TransRollback;
    OCIBreak_t Break;
    OCIReset_t Reset;
    OCIErrorGet_t ErrorGet;
};

} // namespace oci
