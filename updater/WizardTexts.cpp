/*
 * Builds the wizard's two text sets field by field and chooses one by language code. Each call
 * constructs a new WizardTexts. Both sets fill all sixteen fields, and each text carries its %1
 * and %2 markers in the same places as its counterpart. The same argument filling therefore works
 * for either language.
 */
#include "WizardTexts.h"

namespace {

// The Portuguese set. Its markers match the English texts one for one: two in ReleaseFound and
// UnsafePackage, one in the texts the header marks, none in the rest.
WizardTexts portuguese() {
    WizardTexts texts;
    texts.Caption = QStringLiteral("Atualização de software");
    texts.Checking = QStringLiteral("Procurando atualizações...");
    texts.ReleaseFound = QStringLiteral("Versão %1 de %2 encontrada.");
    texts.NoNewerRelease = QStringLiteral("Não há versão mais nova para instalar.");
    texts.Downloading = QStringLiteral("Baixando %1...");
    texts.Installing = QStringLiteral("Instalando...");
    texts.Finished = QStringLiteral("Atualização concluída.");
    // The failure texts end by saying what became of the installation. Every failure before
    // installing says nothing was installed.
    texts.ServerUnreachable =
        QStringLiteral("O servidor de atualizações não pôde ser acessado (%1). Nada foi instalado.");
    texts.NotSigned =
        QStringLiteral("A versão no servidor não traz uma assinatura válida do fabricante. Nada foi "
                       "instalado.");
    texts.ControlFileInvalid =
        QStringLiteral("O arquivo de controle da versão é inválido (%1). Nada foi instalado.");
    texts.FileMismatch = QStringLiteral("O arquivo %1 baixado não confere com a versão (tamanho ou soma de "
                                        "verificação). Nada foi instalado.");
    texts.UnsafePackage =
        QStringLiteral("O pacote %1 contém uma entrada que sairia da pasta de instalação (%2). "
                       "Nada foi instalado.");
    texts.DamagedPackage = QStringLiteral("O pacote %1 não pôde ser lido (%2). Nada foi instalado.");
    texts.NoSpace =
        QStringLiteral("Não há espaço livre suficiente na pasta de instalação (%1). Nada foi instalado.");
    // InstallFailed is for a failed install whose previous files were put back. RestoreFailed is
    // for the case where putting them back also failed, so it asks for a reinstall instead.
    texts.InstallFailed =
        QStringLiteral("Os novos arquivos não puderam ser instalados (%1). A instalação foi restaurada.");
    texts.RestoreFailed =
        QStringLiteral("Os novos arquivos não puderam ser instalados e a instalação não pôde ser "
                       "totalmente restaurada (%1). Reinstale o aplicativo.");
    return texts;
}

// The English set, used for every code other than "PTBR", including an empty one.
WizardTexts english() {
    WizardTexts texts;
    texts.Caption = QStringLiteral("Software update");
    texts.Checking = QStringLiteral("Looking for updates...");
    texts.ReleaseFound = QStringLiteral("Release %1 of %2 found.");
    texts.NoNewerRelease = QStringLiteral("There is no newer release to install.");
    texts.Downloading = QStringLiteral("Downloading %1...");
    texts.Installing = QStringLiteral("Installing...");
    texts.Finished = QStringLiteral("Update completed.");
    texts.ServerUnreachable =
        QStringLiteral("The update server could not be reached (%1). Nothing was installed.");
    texts.NotSigned =
        QStringLiteral("The release on the server does not carry a valid signature of the maker. Nothing was "
                       "installed.");
    texts.ControlFileInvalid =
        QStringLiteral("The release control file is not valid (%1). Nothing was installed.");
    texts.FileMismatch =
        QStringLiteral("The downloaded file %1 does not match the release (size or checksum). "
                       "Nothing was installed.");
    // UnsafePackage takes two markers, the file name and the refused entry; DamagedPackage and
    // NoSpace each take one.
    texts.UnsafePackage =
        QStringLiteral("The package %1 holds an entry that would leave the installation folder "
                       "(%2). Nothing was installed.");
    texts.DamagedPackage = QStringLiteral("The package %1 could not be read (%2). Nothing was installed.");
    texts.NoSpace = QStringLiteral(
        "There is not enough free space in the installation folder (%1). Nothing was installed.");
    texts.InstallFailed =
        QStringLiteral("The new files could not be installed (%1). The installation was restored.");
    texts.RestoreFailed =
        QStringLiteral("The new files could not be installed and the installation could not be "
                       "fully restored (%1). Please reinstall the application.");
    return texts;
}

} // namespace

// The match is exact and case-sensitive: "ptbr" or "PT" both get the English set.
WizardTexts WizardTextSet(const QString& languageCode) {
    return languageCode == QLatin1String("PTBR") ? portuguese() : english();
}
