// The game library; its screens and models live in board/, effects/, game/ and minigames/.
namespace Kavo {
const char* GameProductName() { return "Quillory"; }
}  // namespace Kavo
