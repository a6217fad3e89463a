<?php
// A SabreDAV server over a folder with basic auth and locks, for the sync tests: `php -S` runs it.
// DAV_ROOT, DAV_LOCKS, DAV_USER and DAV_PASSWORD come from the test.
error_reporting(E_ALL & ~E_DEPRECATED & ~E_NOTICE & ~E_WARNING);
require_once 'Sabre/autoload.php';

class TestAuth extends \Sabre\DAV\Auth\Backend\AbstractBasic {
    protected function validateUserPass($user, $pass) {
        return hash_equals(getenv('DAV_USER'), (string)$user) && hash_equals(getenv('DAV_PASSWORD'), (string)$pass);
    }
}

$server = new \Sabre\DAV\Server(new \Sabre\DAV\FSExt\Directory(getenv('DAV_ROOT')));
$server->setBaseUri('/');
$server->addPlugin(new \Sabre\DAV\Auth\Plugin(new TestAuth(), 'Dorvane test'));
$server->addPlugin(new \Sabre\DAV\Locks\Plugin(new \Sabre\DAV\Locks\Backend\File(getenv('DAV_LOCKS'))));
$server->exec();
