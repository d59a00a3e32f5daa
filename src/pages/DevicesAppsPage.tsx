// Settings > Devices & apps: the installed desktop version with its update check
// inside the desktop program; the installers everywhere; this browser's notifications.
import { useEffect, useState, type ReactNode } from 'react';
import { Button, KorvelWordmark, Pill } from '../components/kit';
import { APP_STORE_URL, GOOGLE_PLAY_URL } from '../lib/config/buildSettings';
import {
  useDesktopRelease,
  machineArch,
  machinePlatform,
  startDesktopDownload,
  windowsInstaller,
  type PlatformId,
  type ReleaseAvailability,
} from '../lib/desktop/desktopDownloads';
import { isDesktop } from '../lib/desktop/desktopShell';
import { openExternalUrl } from '../lib/desktop/openExternal';
import { requestUpdateCheck, useAutoUpdater } from '../lib/desktop/updater';
import { PageMain, PageTitle } from '../components/pageFrame';
import { BrowserNotificationsRow } from './settings/BrowserNotificationsRow';
import { useDevicesTexts, type DevicesTextKey } from './settings/devicesTexts';

type T = ReturnType<typeof useDevicesTexts>;

function Section({ title, subtitle, children }: { title: string; subtitle?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3">
      <div>
        <h2 className="text-lg font-semibold">{title}</h2>
        {subtitle && <p className="text-sm opacity-70">{subtitle}</p>}
      </div>
      <div className="rounded-lg border p-4">{children}</div>
    </section>
  );
}

function useInstalledVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!isDesktop()) return;
    let alive = true;
    import('../lib/desktop/nativeBridge')
      .then(({ invoke }) => invoke<string>('plugin:app|version'))
      .then((v) => alive && typeof v === 'string' && setVersion(v))
      .catch(() => {});
    return () => {
      alive = false;
    };
  }, []);
  return version;
}

function InAppVersion({ t }: { t: T }) {
  const version = useInstalledVersion();
  const u = useAutoUpdater();
  const busy = u.status === 'checking' || u.status === 'available' || u.status === 'downloading';
  return (
    <div className="flex flex-col gap-2">
      <p className="text-sm">{t('devices.desktop.inApp')}</p>
      <div className="flex flex-wrap items-center gap-3">
        <Pill>{t('devices.desktop.installed')}</Pill>
        {version && <span data-testid="installed-version">{t('devices.desktop.version', { version })}</span>}
        <Button size="sm" loading={busy} onClick={() => void requestUpdateCheck()}>
          {t('devices.desktop.checkUpdates')}
        </Button>
        {u.status === 'up-to-date' && <span className="text-sm">{t('devices.desktop.upToDate')}</span>}
        {u.status === 'ready' && <span className="text-sm text-accent">{t('devices.desktop.updateReady')}</span>}
      </div>
    </div>
  );
}

function mainInstaller(
  platform: string,
  arch: 'aarch64' | 'x86_64',
  a: ReleaseAvailability,
): { id: PlatformId; label: DevicesTextKey } | null {
  if (platform === 'windows' && a.has('windows')) return { id: windowsInstaller(arch, a.has), label: 'devices.download.windows' };
  if (platform === 'linux') return a.has('linux') ? { id: 'linux', label: 'devices.download.linux' } : null;
  if (!a.has('macos')) return null;
  return { id: 'macos', label: a.has('macos-intel') ? 'devices.download.macos' : 'devices.download.macosArm' };
}

function DownloadRow({ label, platform, a, t }: { label: string; platform: PlatformId | null; a: ReleaseAvailability; t: T }) {
  const available = platform !== null && a.has(platform);
  return (
    <li className="flex items-center justify-between gap-3 py-2">
      <span>{label}</span>
      {available ? (
        <Button size="sm" onClick={() => startDesktopDownload(platform)}>
          {t('devices.all.download')}
        </Button>
      ) : (
        <span className="text-sm opacity-60">{t('devices.comingSoon')}</span>
      )}
    </li>
  );
}

function StoreRow({ label, url, t }: { label: string; url: string; t: T }) {
  return (
    <li className="flex items-center justify-between gap-3 py-2">
      <span>{label}</span>
      <Button size="sm" onClick={() => void openExternalUrl(url, { newTab: true })}>
        {t('devices.all.get')}
      </Button>
    </li>
  );
}

export default function DevicesAppsPage() {
  const t = useDevicesTexts();
  const a = useDesktopRelease();
  const desktop = isDesktop();
  const platform = machinePlatform(typeof navigator === 'undefined' ? '' : navigator.userAgent);
  const [arch, setArch] = useState<'aarch64' | 'x86_64'>('x86_64');
  useEffect(() => {
    if (platform === 'windows') void machineArch().then(setArch);
  }, [platform]);
  const main = mainInstaller(platform, arch, a);
  const title: DevicesTextKey =
    platform === 'linux'
      ? 'devices.desktop.linux'
      : platform === 'windows' && a.has('windows')
        ? 'devices.desktop.windows'
        : 'devices.desktop.macos';

  return (
    <PageMain className="mx-auto flex max-w-3xl flex-col gap-8 p-6" data-page="DevicesAppsPage">
      <PageTitle title={t('devices.pageTitle')} />
      <header>
        <h1 className="text-2xl font-semibold">{t('devices.heading')}</h1>
        <p className="opacity-70">{t('devices.subtitle')}</p>
      </header>

      <Section title={t('devices.desktop.title')} subtitle={t('devices.desktop.subtitle')}>
        <div className="flex items-start gap-4">
          <KorvelWordmark />
          <div className="flex flex-1 flex-col gap-2">
            <h3 className="font-semibold">{t(title)}</h3>
            {desktop ? (
              <InAppVersion t={t} />
            ) : (
              <>
                <p className="text-sm">{t('devices.desktop.pitch')}</p>
                {main ? (
                  <Button variant="primary" className="self-start" onClick={() => startDesktopDownload(main.id)}>
                    {t(main.label)}
                  </Button>
                ) : (
                  <span className="text-sm opacity-60">{t('devices.comingSoon')}</span>
                )}
              </>
            )}
          </div>
        </div>
      </Section>

      <Section title={t('devices.phone.title')} subtitle={t('devices.phone.subtitle')}>
        <h3 className="font-semibold">{t('devices.phone.card')}</h3>
        <p className="text-sm">{t('devices.phone.free')}</p>
        <div className="mt-2 flex gap-2">
          <Button size="sm" onClick={() => void openExternalUrl(APP_STORE_URL, { newTab: true })}>
            {t('devices.phone.appStore')}
          </Button>
          <Button size="sm" onClick={() => void openExternalUrl(GOOGLE_PLAY_URL, { newTab: true })}>
            {t('devices.phone.googlePlay')}
          </Button>
        </div>
      </Section>

      <Section title={t('devices.all.title')} subtitle={t('devices.all.subtitle')}>
        <ul className="divide-y">
          <DownloadRow label={t('devices.all.linux')} platform="linux" a={a} t={t} />
          {a.has('macos-intel') ? (
            <DownloadRow label={t('devices.all.macosBoth')} platform="macos" a={a} t={t} />
          ) : (
            <>
              <DownloadRow label={t('devices.all.macosArm')} platform="macos" a={a} t={t} />
              <DownloadRow label={t('devices.all.macosIntel')} platform="macos-intel" a={a} t={t} />
            </>
          )}
          {a.has('windows') ? (
            <>
              <DownloadRow label={t('devices.all.windowsX64')} platform="windows" a={a} t={t} />
              <DownloadRow label={t('devices.all.windowsArm')} platform="windows-arm64" a={a} t={t} />
              {a.has('windows-msi') && <DownloadRow label={t('devices.all.windowsMsi')} platform="windows-msi" a={a} t={t} />}
              {a.has('windows-msi-arm64') && (
                <DownloadRow label={t('devices.all.windowsMsiArm')} platform="windows-msi-arm64" a={a} t={t} />
              )}
            </>
          ) : (
            <DownloadRow label={t('devices.all.windows')} platform={null} a={a} t={t} />
          )}
          <StoreRow label={t('devices.all.iphone')} url={APP_STORE_URL} t={t} />
          <StoreRow label={t('devices.all.android')} url={GOOGLE_PLAY_URL} t={t} />
        </ul>
      </Section>

      <Section title={t('devices.thisDevice.title')}>
        <BrowserNotificationsRow />
      </Section>
    </PageMain>
  );
}
