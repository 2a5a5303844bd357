# Installs a downloaded and verified Lumo update. The running program starts it detached and then
# quits. All four parameters are made by Lumo. Every path is taken literally (-LiteralPath, .NET
# calls, items piped by their own path): a folder named "Lumo [x]" is no wildcard.
# Saved with a UTF-8 byte order mark: Windows PowerShell 5.1 reads a script without one in the
# system's ANSI code page, which would garble the messages below.
param(
    [Parameter(Mandatory = $true)][int]$WaitPid,
    [Parameter(Mandatory = $true)][string]$Zip,
    [Parameter(Mandatory = $true)][string]$Target,
    [Parameter(Mandatory = $true)][string]$Exe
)

$ErrorActionPreference = 'Stop'
$work = Split-Path -LiteralPath $Zip -Parent
$expanded = Join-Path $work 'expanded'
$backup = Join-Path $work 'backup'

try {
    # 1. Wait until the running program has ended.
    $running = Get-Process -Id $WaitPid -ErrorAction SilentlyContinue
    if ($running) {
        $running.WaitForExit()
    }

    # 2. Unpack the package beside it, over what an earlier attempt left there.
    if (Test-Path -LiteralPath $expanded) {
        Remove-Item -LiteralPath $expanded -Recurse -Force
    }
    Add-Type -AssemblyName System.IO.Compression.FileSystem
    [System.IO.Compression.ZipFile]::ExtractToDirectory($Zip, $expanded)

    # 3. The folder that holds Lumo.exe: the package's top or its first folder that has it.
    $source = $null
    if (Test-Path -LiteralPath (Join-Path $expanded 'Lumo.exe')) {
        $source = $expanded
    } else {
        foreach ($folder in Get-ChildItem -LiteralPath $expanded -Directory) {
            if (Test-Path -LiteralPath (Join-Path $folder.FullName 'Lumo.exe')) {
                $source = $folder.FullName
                break
            }
        }
    }
    if (-not $source) {
        throw '安装包缺少 Lumo.exe'
    }

    # 4. Back up the program directory.
    [System.IO.Directory]::CreateDirectory($backup) | Out-Null
    Get-ChildItem -LiteralPath $Target -Force | Copy-Item -Destination $backup -Recurse -Force

    try {
        # 5. Copy the new version over it.
        Get-ChildItem -LiteralPath $source -Force | Copy-Item -Destination $Target -Recurse -Force

        # 6. Keep the older executable name working.
        Copy-Item -LiteralPath (Join-Path $Target 'Lumo.exe') -Destination (Join-Path $Target 'lumoC.exe') -Force

        # 7. Start the new version; if it has ended within two seconds, it does not work here.
        $started = [System.Diagnostics.Process]::Start((Join-Path $Target 'Lumo.exe'))
        Start-Sleep -Seconds 2
        if ($started.HasExited) {
            throw '新版本启动后立即退出，已恢复旧版本'
        }
    } catch {
        # 8. Put the old version back.
        $backupExe = Join-Path $backup 'Lumo.exe'
        $targetExe = Join-Path $Target 'Lumo.exe'
        if (-not (Test-Path -LiteralPath $backupExe) -and (Test-Path -LiteralPath $targetExe)) {
            Remove-Item -LiteralPath $targetExe -Force
        }
        Get-ChildItem -LiteralPath $backup -Force | Copy-Item -Destination $Target -Recurse -Force
        throw
    }
} catch {
    # 9. Leave the reason behind and start the version that ran before.
    Set-Content -LiteralPath (Join-Path $work 'install-error.txt') -Value $_.Exception.Message -Encoding UTF8
    if (Test-Path -LiteralPath $Exe) {
        [System.Diagnostics.Process]::Start($Exe) | Out-Null
    }
    exit 1
}
