// The application's version text, shared by the game and its tools.
namespace brim::app {
const char* versionText() { return "1.0.0"; }
}  // namespace brim::app
