// /u/:username: a person's picture, names, counts, bio and links, seals, games and actions.
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { AuthPromptModal } from '../auth/AuthPromptModal';
import { Avatar, Button, EmptyState, ErrorBlock, IconButton, Menu, Modal, MoreIcon, Select, SkeletonBlock } from '../components/kit';
import { allowedUserLink } from '../components/kit/safeUrl';
import { PageTitle } from '../components/pageFrame';
import { SITE_ORIGIN } from '../lib/config/buildSettings';
import { isDesktop } from '../lib/desktop/desktopShell';
import { statusOf } from '../lib/api/errors';
import { productEvent } from '../lib/telemetry';
import { countText, monthYear } from '../library/format';
import { playAddress } from '../library/rules';
import { useLanguage } from '../library/texts';
import { EditProfileModal } from './EditProfileModal';
import { displayedPlays, gameCount, showsHandle, type Profile, type ProfileGame } from './profile';
import { ProfileHead } from './ProfileHead';
import { ProfileLinks } from './ProfileLinks';
import { PeopleDialog } from './PeopleDialog';
import { useProfilePlural, useProfileTexts, type ProfileTextKey } from './texts';
import { useBlock, useBlocked, useFollow, useProfile, useUserGames } from './useProfile';

export const profileUrl = (username: string) => `${isDesktop() ? SITE_ORIGIN : window.location.origin}/u/${encodeURIComponent(username)}`;

export function ProfileView({ username }: { username: string }) {
  const { user } = useAuth();
  const own = !!user && user.username === username;
  const q = useProfile(username);
  const missing = q.isError && statusOf(q.error) === 404;
  const blocked = useBlocked(missing && !!user && !own);
  if (q.isPending)
    return (
      <div className="grid grid-cols-1 gap-3 p-6 sm:grid-cols-3" data-profile-loading>
        <PageTitle title={`@${username} | Korvel`} />
        {Array.from({ length: 6 }, (_, i) => (
          <SkeletonBlock key={i} className="aspect-video" />
        ))}
      </div>
    );
  if (missing) {
    const hidden = blocked.data?.some((n) => n.toLowerCase() === username.toLowerCase());
    return hidden ? <BlockedPage username={username} /> : <NotFound />;
  }
  if (q.isError) return <ErrorBlock onRetry={() => void q.refetch()} />;
  return <ProfileBody profile={q.data} own={own} />;
}

function NotFound() {
  const t = useProfileTexts();
  return (
    <EmptyState title={t('profile.notFound')} body={t('profile.notFoundBody')} action={{ label: t('profile.goToPlay'), href: '/play' }} />
  );
}

function BlockedPage({ username }: { username: string }) {
  const t = useProfileTexts();
  const block = useBlock(username);
  // Once unblocked, the profile read comes back and replaces this page.
  const unblock = async () => {
    if (await block(false)) toast.success(t('profile.unblocked', { username }));
    else toast.error(t('profile.followFailed'));
  };
  return (
    <EmptyState
      title={t('profile.blocked', { username })}
      body={t('profile.blockedPage')}
      action={{ label: t('profile.unblock'), onClick: () => void unblock() }}
    />
  );
}

function Counts({ profile }: { profile: Profile }) {
  const plural = useProfilePlural();
  const t = useProfileTexts();
  const lang = useLanguage();
  const [people, setPeople] = useState<'followers' | 'following' | null>(null);
  const live = gameCount(profile) > 0;
  const plays = displayedPlays(profile);
  const unit = (n: number, key: string) => (
    <>
      <strong className="tabular-nums">{countText(n, lang)}</strong> {plural(`profile.stats.${key}`, n)}
    </>
  );
  return (
    <div className="flex flex-wrap gap-4 text-sm" data-profile-counts>
      {live && <span title={t('profile.stats.playersTitle')}>{unit(profile.stats.players_total, 'players')}</span>}
      {(live || plays > 0) && <span title={t('profile.stats.playsTitle')}>{unit(plays, 'plays')}</span>}
      <button type="button" onClick={() => setPeople('followers')} data-followers-count>
        {unit(profile.stats.followers, 'followers')}
      </button>
      <button type="button" onClick={() => setPeople('following')}>
        {unit(profile.stats.following, 'following')}
      </button>
      {people && <PeopleDialog username={profile.username} which={people} onClose={() => setPeople(null)} />}
    </div>
  );
}

function Actions({ profile, own }: { profile: Profile; own: boolean }) {
  const t = useProfileTexts();
  const { user } = useAuth();
  const follow = useFollow(profile.username);
  const block = useBlock(profile.username);
  const [editing, setEditing] = useState(false);
  const [asking, setAsking] = useState(false);
  const [signIn, setSignIn] = useState(false);
  const u = profile.username;
  const share = async () => {
    await navigator.clipboard?.writeText(profileUrl(u)).catch(() => undefined);
    toast.success(t('profile.linkCopied'));
  };
  if (own)
    return (
      <div className="flex flex-wrap gap-2">
        <Button variant="primary" onClick={() => setEditing(true)}>
          {t('profile.edit')}
        </Button>
        <Button variant="secondary" onClick={() => void share()}>
          {t('profile.share')}
        </Button>
        <Button variant="ghost" href="/settings">
          {t('profile.settings')}
        </Button>
        {editing && <EditProfileModal profile={profile} onClose={() => setEditing(false)} />}
      </div>
    );
  const needSignIn = () => setSignIn(true);
  const onFollow = async () => {
    if (!user) return needSignIn();
    const was = profile.is_following;
    if (!(await follow())) toast.error(t('profile.followFailed'));
    else productEvent(was ? 'User Unfollowed' : 'User Followed', { target_username: u });
  };
  const onBlock = async () => {
    setAsking(false);
    if (await block(true)) toast.success(t('profile.blocked', { username: u }));
    else toast.error(t('profile.blockFailed'));
  };
  return (
    <div className="flex flex-wrap gap-2">
      {profile.is_blocked ? (
        <Button variant="secondary" onClick={() => void block(false)}>
          {t('profile.unblock')}
        </Button>
      ) : (
        <Button
          variant={profile.is_following ? 'secondary' : 'primary'}
          aria-pressed={profile.is_following}
          onClick={() => void onFollow()}
        >
          {profile.is_following ? t('profile.followingButton') : t('profile.follow')}
        </Button>
      )}
      <Button variant="secondary" onClick={() => void share()}>
        {t('profile.share')}
      </Button>
      <Menu
        label={t('profile.more', { username: u })}
        align="end"
        trigger={<IconButton icon={MoreIcon} label={t('profile.more', { username: u })} variant="ghost" />}
        items={[
          { key: 'copy', label: t('profile.copyLink'), onSelect: () => void share() },
          profile.is_blocked
            ? { key: 'unblock', label: t('profile.unblockUser', { username: u }), onSelect: () => void block(false) }
            : {
                key: 'block',
                label: t('profile.block', { username: u }),
                tone: 'danger',
                onSelect: () => (user ? setAsking(true) : needSignIn()),
              },
        ]}
      />
      {signIn && <AuthPromptModal open onClose={() => setSignIn(false)} initialMode="signup" returnHere />}
      <Modal
        open={asking}
        onClose={() => setAsking(false)}
        role="alertdialog"
        title={t('profile.blockTitle', { username: u })}
        description={t('profile.blockBody')}
        footer={
          <>
            <Button variant="ghost" onClick={() => setAsking(false)}>
              {t('profile.cancel')}
            </Button>
            <Button variant="danger" onClick={() => void onBlock()}>
              {t('profile.blockConfirm')}
            </Button>
          </>
        }
      />
    </div>
  );
}

function Seals({ profile, own }: { profile: Profile; own: boolean }) {
  const t = useProfileTexts();
  if (!profile.seals.length && !(own && gameCount(profile) > 0)) return null;
  return (
    <section data-profile-seals>
      <h2 className="font-semibold">{t('profile.seals')}</h2>
      {own && profile.seals.length > 0 && <p className="text-sm text-fg-secondary">{t('profile.sealsOwner')}</p>}
      {profile.seals.length === 0 ? (
        <EmptyState
          variant="inline"
          title={t('profile.sealsEmpty')}
          body={t('profile.sealsEmptyBody')}
          action={{ label: t('profile.trackProgress'), href: '/create' }}
        />
      ) : (
        <ul className="mt-2 flex flex-wrap gap-2">
          {profile.seals.slice(0, 4).map((s) => (
            <li key={`${s.key}-${s.game_name ?? ''}`} data-seal-tier={s.tier} className="rounded-card border border-line px-3 py-2 text-sm">
              {t(`profile.tier.${s.tier}` as ProfileTextKey)}
              {s.game_name && <span className="block text-xs text-fg-secondary">{s.game_name}</span>}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function Games({ profile, own }: { profile: Profile; own: boolean }) {
  const t = useProfileTexts();
  const [order, setOrder] = useState('featured');
  const other = useUserGames(profile.username, order, order !== 'featured');
  const games: ProfileGame[] = order === 'featured' ? profile.games : (other.data ?? []);
  const count = gameCount(profile);
  const name = profile.display_name || profile.username;
  return (
    <section data-profile-games>
      <div className="mb-2 flex items-center justify-between gap-2">
        <h2 className="font-semibold">
          {t('profile.gamesTitle')} {count > 0 && <span className="text-fg-secondary">{count}</span>}
        </h2>
        {profile.games.length >= 2 && (
          <Select
            aria-label={t('profile.games.orderLabel')}
            value={order}
            onChange={(e) => setOrder(e.target.value)}
            options={(['featured', 'recent', 'plays'] as const).map((o) => ({ value: o, label: t(`profile.games.order.${o}`) }))}
          />
        )}
      </div>
      {games.length === 0 ? (
        own ? (
          <EmptyState
            title={t('profile.emptyOwner')}
            body={t('profile.emptyOwnerBody')}
            action={{ label: t('profile.makeGame'), href: '/create' }}
          />
        ) : (
          <EmptyState title={t('profile.emptyOther', { name })} body={t('profile.emptyOtherBody')} />
        )
      ) : (
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
          {games.map((g) => (
            <a
              key={g.id}
              href={playAddress(g)}
              className="flex flex-col gap-1 rounded-card border border-line p-2"
              data-profile-game={g.id}
            >
              <div className="aspect-video overflow-hidden rounded-card bg-surface-2">
                {allowedUserLink(g.poster_url ?? g.cover_url ?? null) && (
                  <img src={allowedUserLink(g.poster_url ?? g.cover_url ?? null)!} alt="" className="h-full w-full object-cover" />
                )}
              </div>
              <span className="font-medium">{g.name}</span>
            </a>
          ))}
        </div>
      )}
    </section>
  );
}

function ProfileBody({ profile, own }: { profile: Profile; own: boolean }) {
  const t = useProfileTexts();
  // Once per profile and ownership.
  useEffect(() => productEvent('Profile Viewed', { username: profile.username, is_own_profile: own }), [profile.username, own]);
  const lang = useLanguage();
  const title = profile.display_name || profile.username;
  const joined = monthYear(profile.member_since, lang) || monthYear(profile.member_since, 'en');
  const sub = [showsHandle(profile) ? `@${profile.username}` : null, joined ? t('profile.joined', { date: joined }) : null].filter(Boolean);
  return (
    <div className="flex flex-col gap-6 p-4 md:p-6" data-profile={profile.username}>
      <PageTitle title={`${title} | Korvel`} />
      <ProfileHead profile={profile} pageUrl={profileUrl(profile.username)} />
      <header className="flex flex-col gap-3 md:flex-row md:items-start md:justify-between">
        <div className="flex items-center gap-4">
          <Avatar user={{ username: profile.username, profile_picture: allowedUserLink(profile.profile_picture) }} size="xl" />
          <div>
            <h1 className="text-h1-sm font-semibold" data-profile-title>
              {title}
            </h1>
            <p className="text-sm text-fg-secondary" data-profile-subtitle>
              {sub.join(' · ')}
            </p>
            <Counts profile={profile} />
          </div>
        </div>
        <Actions profile={profile} own={own} />
      </header>
      {profile.is_blocked && <p role="status">{t('profile.blockedNotice', { username: profile.username })}</p>}
      {profile.bio.trim() && (
        <p data-profile-bio className="whitespace-pre-line">
          {profile.bio.trim()}
        </p>
      )}
      <ProfileLinks links={profile.links} />
      <Seals profile={profile} own={own} />
      <Games profile={profile} own={own} />
    </div>
  );
}
