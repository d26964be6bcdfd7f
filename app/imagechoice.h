// The drive of the floppy work: drive A: or a folder of floppy images, chosen in the "Disquettes" menu and kept in
// the registry.
#pragma once
#include <string>

class TForm;
class TMenuItem;
class TRegistry;

namespace imagechoice {

// The registry value (under history's key) that holds the folder of images;
// missing or empty: drive A:.
constexpr const char* kValueName = "DossierImages";

// Adds "Utiliser des images de disquette…" and "Utiliser le lecteur A:" to
// `menu` and takes up the choice kept in `registry` (a console line says
// which drive the floppy work uses when it is a folder of images).
void Install(TForm* owner, TMenuItem* menu, TRegistry& registry);
// Uses the folder of images `folder` (empty: drive A:), says so on the
// console and keeps the choice in the registry.
void Use(const std::string& folder, TRegistry& registry);
// The folder in use; empty for drive A:.
const std::string& Folder();
// A flow of the window begins: with images, the drive is empty again.
void NewFlow();

}  // namespace imagechoice
