#pragma once
// Where the module keeps its options in the console's settings store, and their defaults: the
// data module reads the number pattern, the options page edits both, printing reads the
// default errand description.

namespace transport {

inline constexpr const char *kTransportErrandSection = "TransportErrand";
inline constexpr const char *kTranErrNumFmtKey = "TranErrNumFmt";
inline constexpr const char *kDefaultTranErrNumFmt = "{g}{g}{g}{g}/yy";
inline constexpr const char *kTransportErrandDescKey = "TransportErrandDesc";
inline constexpr const char *kDefaultTransportErrandDesc = "";

} // namespace transport
