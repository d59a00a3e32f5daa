// A page showing every base component of the kit in the current theme and language,
// plus a probe of the API client. Only in bundles built with VITE_KORVEL_KIT_PAGE=1
// (the browser test build); the browser suites and screenshots use it.
import { Suspense, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { BrowserRouter } from 'react-router-dom';
import { Toaster } from 'sonner';
import { ClipRail } from './ClipRail';
import {
  ArrowUpRightIcon,
  Avatar,
  FlyArrow,
  H1Pill,
  KorvelWordmark,
  PageHeader,
  PickaxeLogo,
  Breadcrumb,
  Button,
  EmptyState,
  ErrorBlock,
  Field,
  GroupLabel,
  IconButton,
  InnerCard,
  Input,
  KitLabel,
  Link,
  PageStack,
  Pill,
  Pressable,
  SearchIcon,
  SectionHeader,
  Select,
  SettingsRow,
  SkeletonBlock,
  SkeletonCircle,
  SkeletonText,
  StarIcon,
  StatTile,
  Surface,
  Switch,
  Tabs,
  Textarea,
  Toggle,
  Tooltip,
} from '../components/kit';
import { api, apiErrorText, showApiErrorToast, withBusyRetry } from '../lib/api';
import { LANGUAGE_NAMES, LANGUAGES, startI18n } from '../lib/i18n';
import { OverlayGallery } from './OverlayGallery';

type Probe = { state: 'idle' | 'busy' | 'done' | 'failed'; text?: string; refused?: string };

function ApiProbe() {
  const [probe, setProbe] = useState<Probe>({ state: 'idle' });
  useEffect(() => {
    api.setRefusalHandler((authorization) => setProbe((p) => ({ ...p, refused: authorization })));
    return () => api.setRefusalHandler(null);
  }, []);
  const run = async () => {
    setProbe({ state: 'busy' });
    try {
      const me = await withBusyRetry(() => api.get<{ username: string }>('/users/me/', { quiet503: true, timeout: 10000 }));
      setProbe((p) => ({ ...p, state: 'done', text: me.username }));
    } catch (error) {
      const result = showApiErrorToast(error);
      setProbe((p) => ({ ...p, state: 'failed', text: `${result.status ?? ''} ${apiErrorText(error).text}`.trim() }));
    }
  };
  return (
    <Surface data-testid="api-probe">
      <SectionHeader variant="card" title="API" />
      <div className="flex items-center gap-3">
        <Button variant="primary" onClick={run} loading={probe.state === 'busy'}>
          Load profile
        </Button>
        <output data-testid="probe-state">{probe.state}</output>
        <output data-testid="probe-text">{probe.text ?? ''}</output>
        <output data-testid="probe-refused">{probe.refused ?? ''}</output>
      </div>
    </Surface>
  );
}

function Gallery() {
  const { t, i18n } = useTranslation('kit');
  const [tab, setTab] = useState('overview');
  const [on, setOn] = useState(true);
  const [old, setOld] = useState(false);
  const [presses, setPresses] = useState(0);
  useEffect(() => {
    document.documentElement.lang = i18n.language;
  }, [i18n.language]);
  const setTheme = (theme: 'light' | 'dark') => {
    document.documentElement.classList.remove('light', 'dark');
    document.documentElement.classList.add(theme);
  };
  return (
    <main className="mx-auto max-w-5xl p-6">
      <PageStack>
        <header className="flex flex-wrap items-center justify-between gap-3">
          <Breadcrumb items={[{ label: 'Korvel', href: '/' }, { label: 'Kit' }]} />
          <div className="flex items-center gap-2">
            <Button size="sm" onClick={() => setTheme('light')} data-testid="theme-light">
              Light
            </Button>
            <Button size="sm" onClick={() => setTheme('dark')} data-testid="theme-dark">
              Dark
            </Button>
            <span data-testid="language">{i18n.language}</span>
            <span className="text-fg-secondary">{LANGUAGES.map((l) => LANGUAGE_NAMES[l]).join(' · ')}</span>
          </div>
        </header>
        <PageHeader
          eyebrow={
            <span className="inline-flex items-center gap-2">
              <PickaxeLogo title="Korvel" />
              <KorvelWordmark />
            </span>
          }
          title="Interface kit"
          subtitle="Tokens and base components in the current theme."
          actions={
            <a href="#buttons" className="group inline-flex items-center gap-1 text-sm">
              Buttons <FlyArrow />
            </a>
          }
        />
        <H1Pill lead="Make:" line="games people play" />

        <section id="buttons">
          <SectionHeader title="Buttons" count={6} seeAll={{ href: '/_kit' }} />
          <div className="flex flex-wrap items-center gap-2">
            <Button variant="primary">Primary</Button>
            <Button>Secondary</Button>
            <Button variant="outline">Outline</Button>
            <Button variant="ghost">Ghost</Button>
            <Button variant="danger">Delete</Button>
            <Button variant="primary" loading>
              Saving
            </Button>
            <Button size="xs">Extra small</Button>
            <Button size="lg" trailingIcon={ArrowUpRightIcon} href="https://example.test/docs">
              Open docs
            </Button>
            <Tooltip content="Add to favourites">
              <IconButton label="Favourite" icon={StarIcon} pressed={on} pressedTone="favorite" onClick={() => setOn(!on)} />
            </Tooltip>
            <IconButton label="Search" icon={SearchIcon} variant="raised" size="nav" />
          </div>
        </section>

        <section className="grid gap-4 md:grid-cols-2">
          <Surface>
            <SectionHeader variant="card" title="Cards" subtitle="Levels follow nesting" />
            <div className="flex flex-col gap-2">
              <InnerCard
                title="Moon Miner"
                subtitle="Web game"
                href="/studio/101"
                action={
                  <Pill tone="live" dot="pulse">
                    Live
                  </Pill>
                }
                leading={<Avatar username="ada" size="sm" />}
              />
              <InnerCard
                title="Cave Runner"
                subtitle="Godot game"
                action={
                  <Pill tone="building" dot>
                    Building
                  </Pill>
                }
              />
            </div>
          </Surface>
          <Surface>
            <SectionHeader variant="card" title="Numbers" />
            <div className="grid grid-cols-2 gap-2">
              <StatTile value="12.4K" label="Plays" delta={<span className="text-live">+8%</span>} />
              <StatTile label="Revenue" />
            </div>
          </Surface>
        </section>

        <section className="flex flex-col gap-3">
          <Tabs
            label="Views"
            value={tab}
            onValueChange={setTab}
            items={[
              { value: 'overview', label: 'Overview' },
              { value: 'files', label: 'Files', count: 12 },
              { value: 'chat', label: 'Chat', dot: true },
            ]}
          />
          <Tabs
            label="Sort"
            variant="underline"
            value="new"
            onValueChange={() => {}}
            items={[
              { value: 'new', label: 'Newest' },
              { value: 'top', label: 'Top' },
            ]}
          />
          <div className="flex flex-wrap gap-2">
            <Pill>Neutral</Pill>
            <Pill tone="accent">Accent</Pill>
            <Pill tone="attention">Attention</Pill>
            <Pill tone="failed">Failed</Pill>
            <Pill tone="unread" dot>
              Unread
            </Pill>
            <Pill selected onClick={() => {}}>
              Selected
            </Pill>
          </div>
        </section>

        <section className="grid gap-4 md:grid-cols-2">
          <Surface className="flex flex-col gap-3">
            <Field label="Game name" description="Players see this name.">
              <Input placeholder="Moon Miner" />
            </Field>
            <Field label="Slug" error="This address is taken.">
              <Input mono defaultValue="moon-miner" />
            </Field>
            <Field label="Engine">
              <Select
                options={[
                  { value: 'web', label: 'Web' },
                  { value: 'godot', label: 'Godot' },
                ]}
              />
            </Field>
            <Input variant="search" placeholder="Search" leading={<SearchIcon />} aria-label="Search" />
            <Field label="Notes">
              <Textarea placeholder="What is this game about?" />
            </Field>
          </Surface>
          <Surface padded={false} className="p-2">
            <GroupLabel>Settings</GroupLabel>
            <SettingsRow
              title="Sync this game"
              description="Mirror it into a folder"
              control={<Toggle checked={on} onCheckedChange={setOn} label="Sync this game" />}
            />
            <SettingsRow title="Older switch" control={<Switch checked={old} onChange={setOld} label="Older switch" />} />
            <SettingsRow title="Account" value="ada" href="/settings/account" />
            <SettingsRow title="Delete game" tone="danger" onClick={() => {}} />
            <div className="p-3">
              <KitLabel kind="tile">Pressable</KitLabel>
              <Pressable selectable radius={12} className="mt-1 block bg-pill p-3" onPress={() => setPresses((n) => n + 1)}>
                Pressed <span data-testid="presses">{presses}</span> times
              </Pressable>
              <Link to="/help" tone="accent">
                Help
              </Link>
            </div>
          </Surface>
        </section>

        <section className="grid gap-4 md:grid-cols-3">
          <Surface>
            <SkeletonCircle />
            <SkeletonText className="mt-3" />
            <SkeletonBlock className="mt-3" height={48} radius="card" />
          </Surface>
          <EmptyState
            variant="card"
            title="No games yet"
            body="Describe a game and the studio builds it."
            action={{ label: 'Create', href: '/create' }}
          />
          <ErrorBlock onRetry={() => {}} />
        </section>

        <ClipRail />
        <OverlayGallery />
        <p data-testid="kit-texts">
          {t('error.retry')} · {t('error.body')} · {t('seeAll')}
        </p>
        <ApiProbe />
      </PageStack>
      <Toaster theme="system" richColors={false} />
    </main>
  );
}

export default function KitGallery() {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    void startI18n().then(() => setReady(true));
  }, []);
  if (!ready) return null;
  return (
    <BrowserRouter>
      <Suspense fallback={null}>
        <Gallery />
      </Suspense>
    </BrowserRouter>
  );
}
