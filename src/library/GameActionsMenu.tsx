// The menu of one of the user's games: continue building, pin, archive (with undo) and delete.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { Button, IconButton, Menu, Modal, MoreIcon, Text, type MenuItemSpec } from '../components/kit';
import { archiveGame } from '../games/gamesApi';
import { gameKeys } from '../games/keys';
import { deleteGame, PinLimitError, setPinned, fetchPinnedIds } from './libraryApi';
import { MAX_PINNED, type CreatorGame } from './rules';
import { useSavedTexts } from './texts';

export function GameActionsMenu({ game }: { game: CreatorGame }) {
  const t = useSavedTexts();
  const client = useQueryClient();
  const navigate = useNavigate();
  const [pinned, setPinnedState] = useState<boolean | null>(null);
  const [deleting, setDeleting] = useState<'ask' | 'running' | 'failed' | null>(null);
  const owner = game.is_owner !== false;
  const archived = game.visibility === 'archived' || !!game.archived_at;
  const refresh = () => void client.invalidateQueries({ queryKey: gameKeys.all });

  const onOpen = (open: boolean) => {
    if (open && owner && game.visibility === 'published')
      fetchPinnedIds().then(
        (ids) => setPinnedState(ids.includes(game.id)),
        () => setPinnedState(null),
      );
  };
  const togglePin = async () => {
    const pin = !pinned;
    try {
      await setPinned(game.id, pin);
      toast.success(pin ? t('toast.pinned') : t('toast.unpinned'));
    } catch (error) {
      toast.error(error instanceof PinLimitError ? t('toast.pinLimit', { max: MAX_PINNED }) : t('toast.pinFailed'));
    }
    refresh();
  };
  const archive = async (to: boolean) => {
    try {
      await archiveGame(game.id, to);
      if (to)
        toast(t('toast.archived', { name: game.name }), {
          description: t('toast.archivedBody'),
          action: { label: t('toast.undo'), onClick: () => void undoArchive() },
        });
    } catch {
      toast.error(t('toast.archiveFailed'));
    }
    refresh();
  };
  const undoArchive = async () => {
    try {
      await archiveGame(game.id, false);
      toast.success(t('toast.back', { name: game.name }));
    } catch {
      toast.error(t('toast.backFailed'));
    }
    refresh();
  };
  const confirmDelete = async () => {
    setDeleting('running');
    try {
      await deleteGame(game.id);
      setDeleting(null);
      toast.success(t('toast.deleted', { name: game.name }));
      refresh();
    } catch {
      setDeleting('failed');
    }
  };

  const items: MenuItemSpec[] = [{ key: 'continue', label: t('menu.continue'), onSelect: () => navigate(`/studio/${game.id}`) }];
  if (owner) {
    if (game.visibility === 'published' && pinned !== null)
      items.push({ key: 'pin', label: pinned ? t('menu.unpin') : t('menu.pin'), onSelect: () => void togglePin() });
    items.push({ key: 'archive', label: archived ? t('menu.unarchive') : t('menu.archive'), onSelect: () => void archive(!archived) });
    items.push({ key: 'delete', label: t('menu.delete'), tone: 'danger', onSelect: () => setDeleting('ask') });
  }
  return (
    <>
      <Menu
        label={t('menu.more', { name: game.name })}
        align="end"
        items={items}
        onOpenChange={onOpen}
        trigger={<IconButton icon={MoreIcon} label={t('menu.more', { name: game.name })} variant="ghost" size="sm" />}
      />
      <Modal
        open={deleting !== null}
        onClose={() => setDeleting(null)}
        locked={deleting === 'running'}
        role="alertdialog"
        title={t('delete.title', { name: game.name })}
        description={t('delete.body')}
        footer={
          <>
            <Button variant="ghost" onClick={() => setDeleting(null)} disabled={deleting === 'running'}>
              {t('delete.cancel')}
            </Button>
            <Button variant="danger" onClick={() => void confirmDelete()} loading={deleting === 'running'}>
              {deleting === 'running' ? t('delete.running') : t('delete.confirm')}
            </Button>
          </>
        }
      >
        {deleting === 'failed' && (
          <Text tone="danger" role="alert">
            {t('delete.failed')}
          </Text>
        )}
      </Modal>
    </>
  );
}
