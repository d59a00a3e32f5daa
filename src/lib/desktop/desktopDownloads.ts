// The site's desktop release record and the installers it publishes: which one fits
// this machine, where to get it, and starting the download.
import { useQuery } from '@tanstack/react-query';
import { capture, productEvent } from '../telemetry';
import { isDesktop } from './desktopShell';
import { siteOrigin } from './flag';
import { openExternalUrl } from './openExternal';
import { compareVersions } from './versions';

export type PlatformId = 'macos' | 'macos-intel' | 'windows' | 'windows-arm64' | 'windows-msi' | 'windows-msi-arm64' | 'linux';

export interface DesktopRelease {
  version: string;
  downloads?: string[];
  platforms?: string[];
}

const TARGETS: Partial<Record<PlatformId, string>> = {
  macos: 'darwin-aarch64',
  'macos-intel': 'darwin-x86_64',
  windows: 'windows-x86_64',
  linux: 'linux-x86_64',
};

export const RELEASE_KEY = ['desktop-release'] as const;

export async function fetchRelease(fetchImpl: typeof fetch = fetch, origin = siteOrigin()): Promise<DesktopRelease> {
  const answer = await fetchImpl(`${origin}/api/desktop/version`, { credentials: 'omit' });
  if (!answer.ok) throw new Error('no published release');
  return (await answer.json()) as DesktopRelease;
}

export interface ReleaseAvailability {
  release: DesktopRelease | null;
  live: boolean;
  has(platform: PlatformId): boolean;
}

export function availability(release: DesktopRelease | null | undefined): ReleaseAvailability {
  const live = !!release && typeof release.version === 'string' && compareVersions(release.version, '1.0.0') >= 0;
  return {
    release: release ?? null,
    live,
    has(platform) {
      if (!live || !release) return false;
      if (Array.isArray(release.downloads)) return release.downloads.includes(platform);
      const target = TARGETS[platform];
      return !!target && Array.isArray(release.platforms) && release.platforms.includes(target);
    },
  };
}

export function useDesktopRelease(): ReleaseAvailability {
  const query = useQuery({ queryKey: RELEASE_KEY, queryFn: () => fetchRelease(), staleTime: 600000, retry: false });
  return availability(query.data);
}

export const downloadUrl = (platform: PlatformId, origin = siteOrigin()) => `${origin}/api/desktop/download/${platform}`;

export type MachinePlatform = 'windows' | 'macos' | 'linux' | 'other';

export function machinePlatform(userAgent: string): MachinePlatform {
  const ua = userAgent.toLowerCase();
  if (ua.includes('windows')) return 'windows';
  if (ua.includes('macintosh') || ua.includes('mac os x')) return 'macos';
  if (ua.includes('linux') && !ua.includes('android')) return 'linux';
  return 'other';
}

interface HighEntropy {
  getHighEntropyValues?(hints: string[]): Promise<{ architecture?: string }>;
}

/** "aarch64" when the browser reports an Arm processor, else (and on any failure) "x86_64". */
export async function machineArch(nav: { userAgentData?: HighEntropy } = navigator as never): Promise<'aarch64' | 'x86_64'> {
  try {
    const values = await nav.userAgentData?.getHighEntropyValues?.(['architecture']);
    return values?.architecture === 'arm' ? 'aarch64' : 'x86_64';
  } catch {
    return 'x86_64';
  }
}

export function windowsInstaller(arch: 'aarch64' | 'x86_64', has: (p: PlatformId) => boolean): PlatformId {
  return arch === 'aarch64' && has('windows-arm64') ? 'windows-arm64' : 'windows';
}

/** The first-party event of the download buttons. */
export const DOWNLOAD_STARTED_SCHEMA = 'acquisition.download.started@1';

export function startDesktopDownload(platform: PlatformId, desktop = isDesktop()): void {
  productEvent('Desktop Download Started', { platform, in_app: desktop });
  capture(DOWNLOAD_STARTED_SCHEMA, { what: 'desktop', platform, in_app: desktop });
  const url = downloadUrl(platform);
  if (desktop) void openExternalUrl(url);
  else window.location.assign(url);
}
