param(
    [Parameter(Mandatory = $true)][int]$ViewerProcessId,
    [Parameter(Mandatory = $true)][string]$InstallerPath,
    [Parameter(Mandatory = $true)][string]$ViewerExePath,
    [Parameter(Mandatory = $true)][string]$ExpectedVersion,
    [Parameter(Mandatory = $true)][string]$SessionFile,
    [Parameter(Mandatory = $true)][string]$ReadyFile,
    [Parameter(Mandatory = $true)][string]$ReadyToken,
    [Parameter(Mandatory = $true)][string]$CancelFile
)

Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'

$updated = $false
$viewerClosed = $false
$exitCode = 0

function Test-HandoffCancelled {
    if (-not (Test-Path -LiteralPath $CancelFile -PathType Leaf)) {
        return $false
    }
    try {
        $text = [System.IO.File]::ReadAllText($CancelFile)
        return [string]::Equals($text, $ReadyToken, [System.StringComparison]::OrdinalIgnoreCase)
    } catch {
        return $true
    }
}

function Start-Viewer {
    if (-not (Test-Path -LiteralPath $ViewerExePath -PathType Leaf)) {
        throw 'Korvane Viewer executable is missing after the update.'
    }
    try {
        $env:KORVANE_VIEWER_UPDATE_SESSION = $SessionFile
        Start-Process -FilePath $ViewerExePath -WorkingDirectory (Split-Path -Parent $ViewerExePath) | Out-Null
    } finally {
        Remove-Item -Path Env:KORVANE_VIEWER_UPDATE_SESSION -ErrorAction SilentlyContinue
    }
}

try {
    if (Test-HandoffCancelled) {
        throw 'The update handoff was cancelled before the helper started.'
    }
    [System.IO.File]::WriteAllText($ReadyFile, $ReadyToken, (New-Object System.Text.UTF8Encoding($false)))

    $deadline = (Get-Date).AddSeconds(60)
    while (Get-Process -Id $ViewerProcessId -ErrorAction SilentlyContinue) {
        if (Test-HandoffCancelled) {
            throw 'The update handoff was cancelled while waiting for Viewer.'
        }
        if ((Get-Date) -ge $deadline) {
            throw 'Korvane Viewer did not close before the update timeout.'
        }
        Start-Sleep -Milliseconds 200
    }
    $viewerClosed = $true
    if (Test-HandoffCancelled) {
        throw 'The update handoff was cancelled before installation.'
    }

    $installer = Start-Process -FilePath $InstallerPath -ArgumentList '/S' -WindowStyle Hidden -Wait -PassThru
    if ($installer.ExitCode -ne 0) {
        throw "The silent installer returned $($installer.ExitCode)."
    }
    $actual = (Get-Item -LiteralPath $ViewerExePath).VersionInfo.FileVersion
    if (-not [string]::Equals($actual, $ExpectedVersion, [System.StringComparison]::OrdinalIgnoreCase)) {
        throw "Installed version '$actual' does not match '$ExpectedVersion'."
    }
    $updated = $true
    Start-Viewer
} catch {
    $exitCode = 1
    if ($viewerClosed) {
        try { Start-Viewer } catch { }
    } else {
        Remove-Item -LiteralPath $SessionFile -Force -ErrorAction SilentlyContinue
    }
} finally {
    if ($updated) {
        Remove-Item -LiteralPath $InstallerPath -Force -ErrorAction SilentlyContinue
    }
    Remove-Item -LiteralPath $ReadyFile -Force -ErrorAction SilentlyContinue
    Remove-Item -LiteralPath $CancelFile -Force -ErrorAction SilentlyContinue
    Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue
}
exit $exitCode
